/*
 * Scans a text byte by byte for its first C0 control, DEL or C1 control, and gives its byte offset
 * and its name as U+00XX.
 */
#include "capabilities/control_character.h"

namespace brasq::capabilities {

std::optional<ControlCharacter> FirstControl(std::string_view text, bool linesAllowed) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    unsigned code = 0;
    if (byte < 0x20 || byte == 0x7F) {
      if (linesAllowed && (byte == '\t' || byte == '\n' || byte == '\r')) continue;
      code = byte;
    } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      // A C1 control is 0xC2 followed by a byte from 0x80 to 0x9F, and its code is that second
      // byte: C2 85 gives 0x85.
      code = static_cast<unsigned char>(text[i + 1]);
      if (linesAllowed && code == 0x85) continue;  // NEL, which YAML allows in a file
    } else {
      continue;
    }
    constexpr char kHex[] = "0123456789ABCDEF";
    // Every code found is below 0xA0, so two hex digits name it: 0x1B gives U+001B.
    return ControlCharacter{i, std::string("U+00") + kHex[code >> 4] + kHex[code & 0xF]};
  }
  return std::nullopt;
}

}  // namespace brasq::capabilities
