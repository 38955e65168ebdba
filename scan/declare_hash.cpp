#include "scan/declare_hash.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/ascii_case.h"
#include "platform/digest.h"
#include "platform/hex_digits.h"

namespace brasq::scan {
namespace {

constexpr std::string_view kDroppedExtensions[] = {".dll", ".ocx", ".sys"};

// Copies `bytes` to `out`; returns the end of what it wrote.
char* CopyTo(char* out, std::string_view bytes) {
  if (bytes.empty()) return out;  // an empty view may hold no address, which memcpy must not get
  std::memcpy(out, bytes.data(), bytes.size());
  return out + bytes.size();
}

}  // namespace

std::string_view HashedLibrary(std::string_view library) {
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

namespace {

// The hashed text, gathered as stored and handed to MD5 a full piece at a time,
// lowered then in one pass: cheaper than lowering each name as it comes.
class LoweredPieces {
 public:
  explicit LoweredPieces(Digest& md5) : md5_(md5) {}

  // One item, "library.function", after a "," unless it is the first: written
  // in one go when it fits the piece, as nearly all do.
  void AddItem(bool first, std::string_view library, std::string_view function) {
    if (library.size() + function.size() + 2 > kHashedPieceBytes - used_) {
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
      const std::size_t count = std::min(bytes.size(), kHashedPieceBytes - used_);
      CopyTo(piece_.data() + used_, bytes.substr(0, count));
      used_ += count;
      bytes.remove_prefix(count);
      if (used_ == kHashedPieceBytes) Finish();
    }
  }
  void Finish() {
    LowerInPlace(piece_.data(), used_);
    md5_.Update(std::string_view(piece_.data(), used_));
    used_ = 0;
  }

 private:
  Digest& md5_;
  std::array<char, kHashedPieceBytes> piece_;
  std::size_t used_ = 0;
};

}  // namespace

std::optional<std::string> DeclareHash(std::span<const Declare> rows, const std::atomic<bool>* stop) {
  if (rows.empty()) return std::nullopt;
  Digest md5(DigestKind::Md5);
  LoweredPieces text(md5);
  for (std::size_t start = 0; start < rows.size(); start += kRowsBetweenStops) {
    if (stop && stop->load(std::memory_order_relaxed)) return std::nullopt;
    const std::size_t end = std::min(rows.size(), start + kRowsBetweenStops);
    for (std::size_t i = start; i < end; ++i) text.AddItem(i == 0, HashedLibrary(rows[i].library), rows[i].function);
  }
  text.Finish();
  return md5.Finish().Hex();
}

}  // namespace brasq::scan
