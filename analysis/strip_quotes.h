#pragma once
#include <string>

namespace brasq {

// Removes every double quote (U+0022) from `text`, wherever it stands; nothing
// else changes.
template <typename Char>
void StripQuotes(std::basic_string<Char>& text) {
  std::erase(text, Char('"'));
}

}  // namespace brasq
