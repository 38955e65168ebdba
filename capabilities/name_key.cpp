/*
 * Copies a name into the caller's string, then lowers its bytes in place.
 */
#include "capabilities/name_key.h"

#include "platform/ascii_case.h"

namespace brasq::capabilities {

void LowerInto(std::string_view name, std::string& out) {
  out.assign(name);
  LowerInPlace(out.data(), out.size());
}

}  // namespace brasq::capabilities
