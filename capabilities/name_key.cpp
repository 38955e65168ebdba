#include "capabilities/name_key.h"

namespace brasq::capabilities {

void LowerAscii(std::string_view name, std::string& out) {
  out.resize(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    out[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
}

}  // namespace brasq::capabilities
