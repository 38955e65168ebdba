#pragma once
// Appends several pieces of text to a string with one growth: a record's row is
// mostly such pieces, and one growth costs less than an append for each.
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace brasq::record {

inline void AppendPieces(std::string& out, std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  const std::size_t at = out.size();
  out.resize(at + size);
  char* to = out.data() + at;
  for (const std::string_view piece : pieces) {
    if (piece.empty()) continue;  // an empty view may hold no address, which memcpy must not get
    std::memcpy(to, piece.data(), piece.size());
    to += piece.size();
  }
}

}  // namespace brasq::record
