#pragma once
// The lower-case hex digits that every escape and digest is spelled with.
namespace brasq {

// The digit of the low four bits of `value`.
constexpr char HexDigit(unsigned value) { return "0123456789abcdef"[value & 0xF]; }

}  // namespace brasq
