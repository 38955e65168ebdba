/*
 * Escapes characters that would not show or would disturb a line: tab, newline, carriage return,
 * NUL and backslash get short escapes, and other C0 controls, DEL and C1 controls get hex escapes.
 * VisibleUtf8 does this for UTF-8 by way of UTF-16.
 */
#include "cli/visible_text.h"

#include "cli/utf8.h"
#include "platform/hex_digits.h"

namespace brasq::cli {
namespace {

void AppendAscii(std::u16string& out, std::string_view ascii) { out.append(ascii.begin(), ascii.end()); }

void AppendHex(std::u16string& out, std::string_view prefix, char16_t unit) {
  AppendAscii(out, prefix);
  out.push_back(static_cast<char16_t>(HexDigit(unit >> 4)));
  out.push_back(static_cast<char16_t>(HexDigit(unit)));
}

}  // namespace

void AppendVisible(std::u16string& out, std::u16string_view text) {
  for (const char16_t unit : text) {
    switch (unit) {
      case u'\0':
        AppendAscii(out, "\\0");
        break;
      case u'\t':
        AppendAscii(out, "\\t");
        break;
      case u'\n':
        AppendAscii(out, "\\n");
        break;
      case u'\r':
        AppendAscii(out, "\\r");
        break;
      case u'\\':
        AppendAscii(out, "\\\\");
        break;
      default:
        if (unit < 0x20 || unit == 0x7F) {
          AppendHex(out, "\\x", unit);
        } else if (unit >= 0x80 && unit <= 0x9F) {
          AppendHex(out, "\\u00", unit);
        } else {
          out.push_back(unit);
        }
    }
  }
}

std::string VisibleUtf8(std::string_view utf8) {
  std::u16string visible;
  // Ill-formed UTF-8 is already U+FFFD by the time it is escaped. Surrogate units are at 0xD800 or
  // above, so they pass through unchanged and pair up again when converted back.
  AppendVisible(visible, Utf16FromUtf8(utf8));
  return Utf8FromUtf16(visible);
}

}  // namespace brasq::cli
