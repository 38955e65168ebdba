#pragma once
// Turns one byte of an analysed file into one character, on its own: 0x01-0x7F
// as ASCII, higher bytes through the system's ANSI code page (Windows-1252 where
// the system has none), never joined with a neighbouring byte.
#include <cstdint>

namespace brasq {

char16_t CharFromAnsiByte(std::uint8_t byte);

}  // namespace brasq
