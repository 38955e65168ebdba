#pragma once
// Text meant for a terminal: the text report and every message on standard
// error. Names and paths may hold any character, and a control character
// written as it is could forge a row or drive the terminal (clear the screen,
// set the window title), so each one is written as a visible escape:
//   U+0000 \0, U+0009 \t, U+000A \n, U+000D \r;
//   the other characters up to U+001F, and U+007F, as \xHH (\x1b for ESC);
//   U+0080 to U+009F as \u00HH (\u009b);
//   the bidirectional controls (U+061C, U+200E, U+200F, U+202A to U+202E,
//   U+2066 to U+2069) as \uHHHH (\u202e), since they reorder what is shown;
//   and a backslash as \\, so that no name can spell an escape itself.
// Everything else is kept as it is. Hex digits are lower case.
#include <string>
#include <string_view>

namespace brasq::record {

void AppendVisible(std::u16string& out, std::u16string_view text);

// The same for UTF-8 text (valid UTF-8 in, valid UTF-8 out).
std::string VisibleUtf8(std::string_view utf8);

}  // namespace brasq::record
