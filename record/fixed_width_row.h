#pragma once
// A declared function as one fixed-width line, as the list is copied and printed:
// the function name padded with spaces to 50 characters, or followed by exactly
// one space when it is that long or longer, then the library name. Characters
// are UTF-16 units, one per byte of the stored name.
#include <algorithm>
#include <string>
#include <string_view>

namespace brasq::record {

inline constexpr std::size_t kFunctionFieldWidth = 50;

inline void AppendFixedWidthRow(std::u16string& text, std::u16string_view function, std::u16string_view library) {
  text += function;
  text.append(std::max(function.size() + 1, kFunctionFieldWidth) - function.size(), u' ');
  text += library;
}

}  // namespace brasq::record
