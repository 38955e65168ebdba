#pragma once
#include <algorithm>
#include <string>
#include <string_view>

namespace brasq {

// The text with every double quote (U+0022) removed, wherever it stands.
template <typename Char>
std::basic_string<Char> StripQuotes(std::basic_string_view<Char> text) {
  std::basic_string<Char> stripped(text);
  std::erase(stripped, Char('"'));
  return stripped;
}

}  // namespace brasq
