#include "cli/declare_hash.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "cli/hex_digits.h"
#include "platform/md5.h"

namespace brasq::cli {
namespace {

constexpr std::string_view kDroppedExtensions[] = {".dll", ".ocx", ".sys"};

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Feeds `bytes` lowered, in pieces of a small buffer: a name may be 32 KB long.
void UpdateLowered(Md5& md5, std::string_view bytes) {
  std::array<char, 256> piece{};
  while (!bytes.empty()) {
    const std::size_t count = std::min(bytes.size(), piece.size());
    for (std::size_t i = 0; i < count; ++i) piece[i] = LowerAscii(bytes[i]);
    md5.Update(std::string_view(piece.data(), count));
    bytes.remove_prefix(count);
  }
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

}  // namespace

std::optional<std::string> DeclareHash(std::span<const APIEntry> rows) {
  if (rows.empty()) return std::nullopt;
  Md5 md5;
  bool first = true;
  for (const APIEntry& row : rows) {
    if (!first) md5.Update(",");
    first = false;
    UpdateLowered(md5, WithoutExtension(row.LibName.Bytes()));
    md5.Update(".");
    UpdateLowered(md5, row.FuncName.Bytes());
  }
  std::string hex;
  for (const std::uint8_t byte : md5.Finish()) {
    hex += HexDigit(byte >> 4);
    hex += HexDigit(byte);
  }
  return hex;
}

}  // namespace brasq::cli
