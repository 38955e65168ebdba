#pragma once
// Control characters in a rule's texts: a name or namespace is shown in
// records and terminals, so it holds none, whichever way the rule was read.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brasq::capabilities {

// A control character in a text: where it starts, and its code as "U+XXXX".
struct ControlCharacter {
  std::size_t at = 0;
  std::string code;
};

// The first control character of `text` (C0, but tab and line ends when
// `linesAllowed`; DEL; C1), or nothing. `text` is valid UTF-8.
std::optional<ControlCharacter> FirstControl(std::string_view text, bool linesAllowed);

}  // namespace brasq::capabilities
