/*
 * Escapes UTF-8 text into a JSON string literal in one pass, copying runs that need no escape in
 * bulk.
 */
#include "record/json_text.h"

#include "platform/hex_digits.h"

namespace brasq::record {

void AppendJsonString(std::string& out, std::string_view utf8) {
  out.push_back('"');
  // Runs of characters that need no escape go in at once.
  std::size_t plainFrom = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // Every byte of a multi-byte UTF-8 sequence is 0x80 or above, so such characters pass through
    // unchanged.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(utf8.data() + plainFrom, i - plainFrom);
    plainFrom = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(HexDigit(c >> 4));
        out.push_back(HexDigit(c));
    }
  }
  // Copies the run left after the last escape, which is the whole text when nothing needed
  // escaping.
  out.append(utf8.data() + plainFrom, utf8.size() - plainFrom);
  out.push_back('"');
}

}  // namespace brasq::record
