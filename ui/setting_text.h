#pragma once
// The text forms of the settings' values. Numbers are written as the decimal
// text of a single-precision value, with at most seven significant digits and
// a fraction only when the value is not whole, using the user's decimal
// separator; they are read back with the same separator. A boolean is "True"
// or "False", or a number (zero is false). A text that does not read as its
// kind has no value, and the setting then counts as absent.
#include <optional>
#include <string>
#include <string_view>

namespace brasq {

std::u16string FormatNumberText(float value, std::u16string_view decimalSeparator);

// Single precision, as the placement values are kept.
std::optional<float> ReadSingleText(std::u16string_view text, std::u16string_view decimalSeparator);
// Double precision, as the window state is compared.
std::optional<double> ReadDoubleText(std::u16string_view text, std::u16string_view decimalSeparator);
std::optional<bool> ReadBooleanText(std::u16string_view text, std::u16string_view decimalSeparator);

}  // namespace brasq
