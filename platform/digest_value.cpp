/*
 * Sizes a digest value by its kind and writes it as two hex digits a byte, high half first.
 */
#include "platform/digest.h"

#include "platform/hex_digits.h"

namespace brasq {
namespace {

std::size_t SizeOf(DigestKind kind) {
  switch (kind) {
    case DigestKind::Md5: return 16;
    case DigestKind::Sha1: return 20;
    case DigestKind::Sha256: return 32;
  }
  // Reached only with a value outside the three kinds.
  return DigestValue::kMostBytes;
}

}  // namespace

DigestValue::DigestValue(DigestKind kind) : size_(SizeOf(kind)) {}

std::string DigestValue::Hex() const {
  std::string hex;
  hex.reserve(2 * size_);
  for (const std::uint8_t byte : Bytes()) {
    hex += HexDigit(byte >> 4);
    hex += HexDigit(byte);
  }
  return hex;
}

}  // namespace brasq
