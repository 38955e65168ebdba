#include "cli/declare_hash.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/digest.h"

namespace brasq::cli {
namespace {

constexpr std::string_view kDroppedExtensions[] = {".dll", ".ocx", ".sys"};
// The hashed text is gathered into pieces of this size: MD5 takes large pieces
// faster than many small ones.
constexpr std::size_t kPieceBytes = 8 * 1024;

char LowerAscii(char c) { return static_cast<char>(c | (static_cast<unsigned char>(c - 'A') < 26 ? 0x20 : 0)); }

// Lowers the ASCII capitals of eight bytes at once. In each byte, the high bit
// of `capital` ends up set exactly when the byte is 'A' to 'Z': its low seven
// bits reach 'A' but not past 'Z', and its own high bit is clear. No sum
// carries into the next byte, as each byte's low seven bits stay under 0x80.
std::uint64_t LowerEight(std::uint64_t bytes) {
  constexpr std::uint64_t kEach = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  const std::uint64_t low = bytes & ~kHighBits;
  const std::uint64_t fromA = low + kEach * (0x80 - 'A');
  const std::uint64_t pastZ = low + kEach * (0x80 - 'Z' - 1);
  const std::uint64_t capital = fromA & ~pastZ & ~bytes & kHighBits;
  return bytes | (capital >> 2);  // 0x80 >> 2 is the 0x20 of lower case
}

// Lowers `count` bytes in place, eight at a time.
void LowerInPlace(char* bytes, std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, bytes + i, 8);
    eight = LowerEight(eight);
    std::memcpy(bytes + i, &eight, 8);
  }
  for (; i < count; ++i) bytes[i] = LowerAscii(bytes[i]);
}

// Copies `bytes` to `out`; returns the end of what it wrote.
char* CopyTo(char* out, std::string_view bytes) {
  if (bytes.empty()) return out;  // an empty view may hold no address, which memcpy must not get
  std::memcpy(out, bytes.data(), bytes.size());
  return out + bytes.size();
}

std::string_view WithoutExtension(std::string_view library) {
  if (library.size() < 4) return library;
  // The last four bytes, lowered, against each extension: one comparison each.
  std::uint64_t tail = 0;
  std::memcpy(&tail, library.data() + library.size() - 4, 4);
  tail = LowerEight(tail);
  for (const std::string_view extension : kDroppedExtensions) {
    std::uint64_t dropped = 0;
    std::memcpy(&dropped, extension.data(), 4);
    if (tail == dropped) return library.substr(0, library.size() - 4);
  }
  return library;
}

// The hashed text, gathered as stored and handed to MD5 a full piece at a time,
// lowered then in one pass: cheaper than lowering each name as it comes.
class LoweredPieces {
 public:
  explicit LoweredPieces(Digest& md5) : md5_(md5) {}

  // One item, "library.function", after a "," unless it is the first: written
  // in one go when it fits the piece, as nearly all do.
  void AddItem(bool first, std::string_view library, std::string_view function) {
    if (library.size() + function.size() + 2 > kPieceBytes - used_) {
      if (!first) Add(",");
      Add(library);
      Add(".");
      Add(function);
      return;
    }
    char* out = piece_.data() + used_;
    if (!first) *out++ = ',';
    out = CopyTo(out, library);
    *out++ = '.';
    out = CopyTo(out, function);
    used_ = static_cast<std::size_t>(out - piece_.data());
  }

  void Add(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t count = std::min(bytes.size(), kPieceBytes - used_);
      CopyTo(piece_.data() + used_, bytes.substr(0, count));
      used_ += count;
      bytes.remove_prefix(count);
      if (used_ == kPieceBytes) Finish();
    }
  }
  void Finish() {
    LowerInPlace(piece_.data(), used_);
    md5_.Update(std::string_view(piece_.data(), used_));
    used_ = 0;
  }

 private:
  Digest& md5_;
  std::array<char, kPieceBytes> piece_;
  std::size_t used_ = 0;
};

}  // namespace

std::optional<std::string> DeclareHash(std::span<const Declare> rows) {
  if (rows.empty()) return std::nullopt;
  Digest md5(DigestKind::Md5);
  LoweredPieces text(md5);
  bool first = true;
  for (const Declare& row : rows) {
    text.AddItem(first, WithoutExtension(row.library), row.function);
    first = false;
  }
  text.Finish();
  return md5.Finish().Hex();
}

}  // namespace brasq::cli
