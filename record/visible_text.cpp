/*
 * Escapes control, C1 and bidirectional characters one UTF-16 unit at a time, so that shown text
 * cannot drive the terminal or reorder what is seen. VisibleUtf8 converts UTF-8 to UTF-16 and back
 * so that it can use the same pass.
 */
#include "record/visible_text.h"

#include "platform/hex_digits.h"
#include "platform/utf8.h"

namespace brasq::record {
namespace {

void AppendAscii(std::u16string& out, std::string_view ascii) { out.append(ascii.begin(), ascii.end()); }

void AppendHex(std::u16string& out, std::string_view prefix, char16_t unit, int digits) {
  AppendAscii(out, prefix);
  // The shift starts at 4*(digits-1) and falls to 0, so the most significant digit comes first;
  // four digits cover any 16-bit unit.
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out.push_back(static_cast<char16_t>(HexDigit(unit >> shift)));
}

// The marks and embeddings, overrides and isolates of bidirectional text.
bool IsBidiControl(char16_t unit) {
  return unit == 0x061C || unit == 0x200E || unit == 0x200F || (unit >= 0x202A && unit <= 0x202E) ||
         (unit >= 0x2066 && unit <= 0x2069);
}

}  // namespace

void AppendVisible(std::u16string& out, std::u16string_view text) {
  // Surrogate halves match no escape range and are pushed back unchanged, so a character beyond
  // U+FFFF passes through whole.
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
        // The named controls above are already handled, so this catches only the remaining units
        // below 0x20 and DEL.
        if (unit < 0x20 || unit == 0x7F) {
          AppendHex(out, "\\x", unit, 2);
        } else if ((unit >= 0x80 && unit <= 0x9F) || IsBidiControl(unit)) {
          AppendHex(out, "\\u", unit, 4);
        } else {
          out.push_back(unit);
        }
    }
  }
}

std::string VisibleUtf8(std::string_view utf8) {
  std::u16string visible;
  AppendVisible(visible, Utf16FromUtf8(utf8));
  return Utf8FromUtf16(visible);
}

}  // namespace brasq::record
