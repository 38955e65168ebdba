#include "ui/setting_text.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "ui/trim_spaces.h"

namespace brasq {
namespace {

constexpr int kSignificantDigits = 7;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The leading run of ASCII digits of `text`, taken off it.
std::string TakeDigits(std::u16string_view& text) {
  std::string digits;
  while (!text.empty() && IsDigit(text.front())) {
    digits.push_back(static_cast<char>(text.front()));
    text.remove_prefix(1);
  }
  return digits;
}

// An optional minus sign, whole digits, and optionally the separator with
// fraction digits; at least one digit. Spaces around the text are allowed, as
// someone editing the value by hand may leave them.
template <typename Number>
std::optional<Number> ReadNumber(std::u16string_view text, std::u16string_view decimalSeparator) {
  text = TrimSpaces(text);
  std::string plain;
  if (!text.empty() && text.front() == u'-') {
    plain.push_back('-');
    text.remove_prefix(1);
  }
  const std::string whole = TakeDigits(text);
  std::string fraction;
  if (!text.empty() && !decimalSeparator.empty() && text.starts_with(decimalSeparator)) {
    text.remove_prefix(decimalSeparator.size());
    fraction = TakeDigits(text);
  }
  if (!text.empty() || (whole.empty() && fraction.empty())) return std::nullopt;
  plain += (whole.empty() ? "0" : whole) + "." + (fraction.empty() ? "0" : fraction);

  Number value{};
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // A value beyond the type's range is no value of that kind.
  if (error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
  return value;
}

std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

std::u16string FormatNumberText(float value, std::u16string_view decimalSeparator) {
  // Scientific notation gives the value rounded to seven significant digits,
  // "-d.dddddde+XX", which is then laid out without an exponent.
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, kSignificantDigits - 1);
  std::string_view text(buffer, result.ptr);
  // Not reached from the window; kept in the system's spelling, which reads
  // back as no number, so the setting would count as absent.
  if (!std::isfinite(value)) return Widen(text);
  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  const auto e = text.find('e');
  std::string digits(text.substr(0, 1));
  digits.append(text.substr(2, e - 2));
  int exponent = 0;
  const std::string_view exponentText = text.substr(e + 1);
  std::from_chars(exponentText.data() + 1, exponentText.data() + exponentText.size(), exponent);
  if (exponentText.front() == '-') exponent = -exponent;

  digits.erase(digits.find_last_not_of('0') + 1);
  // Zero, negative zero included, is written without a sign.
  if (digits.empty()) return u"0";

  std::string whole;
  std::string fraction;
  if (exponent >= 0) {
    const std::size_t wholeDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= wholeDigits) {
      whole = digits + std::string(wholeDigits - digits.size(), '0');
    } else {
      whole = digits.substr(0, wholeDigits);
      fraction = digits.substr(wholeDigits);
    }
  } else {
    whole = "0";
    fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  std::u16string out = Widen(negative ? "-" : "") + Widen(whole);
  if (!fraction.empty()) out += std::u16string(decimalSeparator) + Widen(fraction);
  return out;
}

std::optional<float> ReadSingleText(std::u16string_view text, std::u16string_view decimalSeparator) {
  return ReadNumber<float>(text, decimalSeparator);
}

std::optional<double> ReadDoubleText(std::u16string_view text, std::u16string_view decimalSeparator) {
  return ReadNumber<double>(text, decimalSeparator);
}

std::optional<bool> ReadBooleanText(std::u16string_view text, std::u16string_view decimalSeparator) {
  const std::u16string_view trimmed = TrimSpaces(text);
  if (trimmed == u"True") return true;
  if (trimmed == u"False") return false;
  const std::optional<double> number = ReadDoubleText(trimmed, decimalSeparator);
  if (!number) return std::nullopt;
  return *number != 0;
}

}  // namespace brasq
