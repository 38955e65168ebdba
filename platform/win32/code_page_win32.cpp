#include <windows.h>

#include "platform/code_page.h"

namespace brasq {

char16_t CharFromAnsiByte(std::uint8_t byte) {
  if (byte < 0x80) return byte;
  // Converted alone, a lead byte of a double-byte code page has no character of
  // its own; the system's answer (or U+FFFD when it gives none) still keeps one
  // character per byte.
  const char in = static_cast<char>(byte);
  wchar_t out[2] = {};
  const int count = ::MultiByteToWideChar(CP_ACP, 0, &in, 1, out, 2);
  return count >= 1 ? static_cast<char16_t>(out[0]) : u'\uFFFD';
}

}  // namespace brasq
