/*
 * Formats a value's low bytes as spaced uppercase hex pairs, lowest byte first: 0x5A4D with count
 * 2 gives "4D 5A".
 */
#include "analysis/hex_bytes.h"

namespace brasq {
namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
}  // namespace

std::string HexBytes(std::uint64_t value, int count) {
  std::string text;
  for (int i = 0; i < count; ++i, value >>= 8) {
    if (i > 0) text += ' ';
    text += kDigits[value >> 4 & 0xF];
    text += kDigits[value & 0xF];
  }
  return text;
}

}  // namespace brasq
