/*
 * Converts file bytes to UTF-16, one unit per byte: bytes below 0x80 pass through unchanged,
 * higher bytes go through CharFromAnsiByte.
 */
#include "analysis/text.h"

#include "platform/code_page.h"

namespace brasq {

std::u16string TextFromBytes(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto value = static_cast<std::uint8_t>(byte);
    text.push_back(value < 0x80 ? value : CharFromAnsiByte(value));
  }
  return text;
}

}  // namespace brasq
