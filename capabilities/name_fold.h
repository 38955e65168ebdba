#pragma once
// The form two rule names are compared in: names that look alike in a record,
// differing only in ASCII case or in how Unicode composes their characters
// ("é" as one character or as "e" and a combining accent), have the same form.
#include <string>
#include <string_view>

namespace brasq::capabilities {

// `name` (valid UTF-8) with ASCII capitals lowered, then in Unicode's
// canonical decomposition (NFD).
std::string NameFold(std::string_view name);

}  // namespace brasq::capabilities
