#pragma once
// Turns one byte of an analysed file into one character, on its own: 0x01-0x7F
// as ASCII, higher bytes through the system's ANSI code page (Windows-1252 where
// the system has none), never joined with a neighbouring byte.
#include <cstdint>
#include <string>
#include <string_view>

namespace brasq {

char16_t CharFromAnsiByte(std::uint8_t byte);

// Bytes of an analysed file appended as text, one character per byte.
void AppendTextFromBytes(std::u16string& text, std::string_view bytes);
inline std::u16string TextFromBytes(std::string_view bytes) {
  std::u16string text;
  AppendTextFromBytes(text, bytes);
  return text;
}

}  // namespace brasq
