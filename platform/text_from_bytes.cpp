#include "platform/code_page.h"

namespace brasq {

void AppendTextFromBytes(std::u16string& text, std::string_view bytes) {
  const std::size_t at = text.size();
  text.resize(at + bytes.size());
  char16_t* __restrict out = text.data() + at;
  const auto* __restrict in = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // Widen every byte (a loop the compiler vectorizes), then give the bytes from
  // 0x80 up their code-page characters.
  std::uint8_t high = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[i] = in[i];
    high |= in[i];
  }
  if (high < 0x80) return;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (out[i] >= 0x80) out[i] = CharFromAnsiByte(static_cast<std::uint8_t>(out[i]));
  }
}

}  // namespace brasq
