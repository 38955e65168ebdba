#include "analysis/text.h"

#include "platform/code_page.h"

namespace brasq {

std::u16string TextFromBytes(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (const char byte : bytes) text.push_back(CharFromAnsiByte(static_cast<std::uint8_t>(byte)));
  return text;
}

}  // namespace brasq
