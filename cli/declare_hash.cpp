#include "cli/declare_hash.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include "cli/hex_digits.h"
#include "platform/md5.h"

namespace brasq::cli {
namespace {

constexpr std::string_view kDroppedExtensions[] = {".dll", ".ocx", ".sys"};
// The hashed text is gathered into pieces of this size: MD5 takes large pieces
// faster than many small ones.
constexpr std::size_t kPieceBytes = 64 * 1024;

char LowerAscii(char c) {
  return static_cast<char>(c | (static_cast<unsigned char>(c - 'A') < 26 ? 0x20 : 0));
}

std::string_view WithoutExtension(std::string_view library) {
  if (library.size() < 4) return library;
  const std::string_view tail = library.substr(library.size() - 4);
  for (const std::string_view extension : kDroppedExtensions) {
    bool same = true;
    for (std::size_t i = 0; i < 4; ++i) same = same && LowerAscii(tail[i]) == extension[i];
    if (same) return library.substr(0, library.size() - 4);
  }
  return library;
}

// The hashed text, lowered as it is added and handed to MD5 a full piece at a time.
class LoweredPieces {
 public:
  explicit LoweredPieces(Md5& md5) : md5_(md5), piece_(std::make_unique_for_overwrite<char[]>(kPieceBytes)) {}

  void Add(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t count = std::min(bytes.size(), kPieceBytes - used_);
      char* out = piece_.get() + used_;
      for (std::size_t i = 0; i < count; ++i) out[i] = LowerAscii(bytes[i]);
      used_ += count;
      bytes.remove_prefix(count);
      if (used_ == kPieceBytes) Finish();
    }
  }
  void Finish() {
    md5_.Update(std::string_view(piece_.get(), used_));
    used_ = 0;
  }

 private:
  Md5& md5_;
  std::unique_ptr<char[]> piece_;
  std::size_t used_ = 0;
};

}  // namespace

std::optional<std::string> DeclareHash(std::span<const Declare> rows) {
  if (rows.empty()) return std::nullopt;
  Md5 md5;
  LoweredPieces text(md5);
  bool first = true;
  for (const Declare& row : rows) {
    if (!first) text.Add(",");
    first = false;
    text.Add(WithoutExtension(row.library));
    text.Add(".");
    text.Add(row.function);
  }
  text.Finish();
  std::string hex;
  for (const std::uint8_t byte : md5.Finish()) {
    hex += HexDigit(byte >> 4);
    hex += HexDigit(byte);
  }
  return hex;
}

}  // namespace brasq::cli
