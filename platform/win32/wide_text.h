#pragma once
// The Win32 W calls take wchar_t texts; the rest of the program speaks char16_t.
// On Windows both are the same UTF-16 code units.
#include <string>
#include <string_view>

namespace brasq {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline std::wstring WideFromText(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
inline std::u16string TextFromWide(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

}  // namespace brasq
