#pragma once
// ASCII lower case, as names of Windows functions and DLLs compare: the bytes
// 'A' to 'Z' lowered, every other byte kept, eight bytes at a time where there
// are eight.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace brasq {

inline char LowerAscii(char c) { return static_cast<char>(c | (static_cast<unsigned char>(c - 'A') < 26 ? 0x20 : 0)); }

// Lowers the ASCII capitals of eight bytes at once. In each byte, the high bit
// of `capital` ends up set exactly when the byte is 'A' to 'Z': its low seven
// bits reach 'A' but not past 'Z', and its own high bit is clear. No sum
// carries into the next byte, as each byte's low seven bits stay under 0x80.
inline std::uint64_t LowerEight(std::uint64_t bytes) {
  constexpr std::uint64_t kEach = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  const std::uint64_t low = bytes & ~kHighBits;
  const std::uint64_t fromA = low + kEach * (0x80 - 'A');
  const std::uint64_t pastZ = low + kEach * (0x80 - 'Z' - 1);
  const std::uint64_t capital = fromA & ~pastZ & ~bytes & kHighBits;
  return bytes | (capital >> 2);  // 0x80 >> 2 is the 0x20 of lower case
}

// Lowers `count` bytes in place, eight at a time.
inline void LowerInPlace(char* bytes, std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, bytes + i, 8);
    eight = LowerEight(eight);
    std::memcpy(bytes + i, &eight, 8);
  }
  for (; i < count; ++i) bytes[i] = LowerAscii(bytes[i]);
}

}  // namespace brasq
