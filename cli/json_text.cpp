/*
 * Appends `utf8` as a quoted JSON string: quotes, backslashes and bytes below 0x20 are escaped,
 * short escapes where JSON has them; every other byte is copied as is.
 */
#include "cli/json_text.h"

#include "cli/hex_digits.h"

namespace brasq::cli {

void AppendJsonString(std::string& out, std::string_view utf8) {
  out.push_back('"');
  for (const char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // The cast keeps bytes from 0x80 up, negative where char is signed, out of this branch.
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out.push_back(HexDigit(static_cast<unsigned char>(c) >> 4));
          out.push_back(HexDigit(static_cast<unsigned char>(c)));
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

}  // namespace brasq::cli
