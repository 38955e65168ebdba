#pragma once
#include <string>
#include <string_view>

namespace brasq {

// Bytes of the analysed file as text, one character per byte.
std::u16string TextFromBytes(std::string_view bytes);
// The same, appended to `text`.
void AppendTextFromBytes(std::u16string& text, std::string_view bytes);

}  // namespace brasq
