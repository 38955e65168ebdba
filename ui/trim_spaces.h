#pragma once
#include <string_view>

namespace brasq {

// The text without leading and trailing spaces (U+0020 only: a tab is kept, as
// it may belong to a path).
template <typename Char>
std::basic_string_view<Char> TrimSpaces(std::basic_string_view<Char> text) {
  const auto first = text.find_first_not_of(Char(' '));
  if (first == std::basic_string_view<Char>::npos) return {};
  return text.substr(first, text.find_last_not_of(Char(' ')) - first + 1);
}

}  // namespace brasq
