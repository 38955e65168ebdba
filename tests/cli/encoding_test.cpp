// The text rules of the reports: UTF-8 out of UTF-16 and out of arbitrary bytes,
// JSON string escapes, RFC 4180 fields, the escapes of text meant for a
// terminal, and the path the command line opens for a path it is given.
#include <gtest/gtest.h>

#include <string>

#include "record/csv_field.h"
#include "record/json_text.h"
#include "cli/path_to_open.h"
#include "platform/utf8.h"
#include "record/visible_text.h"

namespace brasq::cli {
namespace {

const std::string kFFFD = "\xEF\xBF\xBD";

struct BytesCase {
  std::string in;
  std::string utf8;
};

TEST(Utf8FromBytesTest, KeepsValidUtf8AndReplacesEachIllFormedSubpart) {
  const BytesCase cases[] = {
      {"", ""},
      {"plain ASCII\t~", "plain ASCII\t~"},
      {"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},  // é 中 😀
      {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},                  // U+FFFF, U+10FFFF
      {"a\xFF" "b", "a" + kFFFD + "b"},
      {"\x80", kFFFD},                                   // a lone continuation byte
      {"\xC3.exe", kFFFD + ".exe"},                      // a lead byte without its continuation
      {"\xE2\x82", kFFFD},                               // cut off at the end: one subpart
      {"\xE2\x82" "A", kFFFD + "A"},
      {"\xC0\x80", kFFFD + kFFFD},                       // overlong NUL
      {"\xE0\x80\x80", kFFFD + kFFFD + kFFFD},           // overlong three-byte form
      {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},           // a surrogate
      {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},  // past U+10FFFF
      {"\xF5\xBF", kFFFD + kFFFD},
  };
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.in));
    EXPECT_EQ(Utf8FromBytes(c.in), c.utf8);
  }
}

TEST(Utf16FromUtf8Test, DecodesToUnitsAndSurrogatePairs) {
  EXPECT_EQ(Utf16FromUtf8("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"), u"a\u00E9\u4E2D\U0001F600");
  EXPECT_EQ(Utf16FromUtf8("x\xFF\xED\xA0\x80y"), u"x\uFFFD\uFFFD\uFFFD\uFFFDy");
}

struct Utf16Case {
  std::u16string in;
  std::string utf8;
};

TEST(Utf8FromUtf16Test, EncodesEveryRangeAndReplacesUnpairedSurrogates) {
  const Utf16Case cases[] = {
      {u"", ""},
      {u"GetTickCount", "GetTickCount"},
      {u"\u0001\u007F", "\x01\x7F"},
      {u"\u0080\u00E9\u07FF", "\xC2\x80\xC3\xA9\xDF\xBF"},
      {u"\u0800\u20AC\uFFFD\uFFFF", "\xE0\xA0\x80\xE2\x82\xAC\xEF\xBF\xBD\xEF\xBF\xBF"},
      {u"\U00010000\U0010FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      {std::u16string{u'a', char16_t(0xD800)}, "a" + kFFFD},              // high at the end
      {std::u16string{char16_t(0xD800), u'b'}, kFFFD + "b"},              // high before a non-surrogate
      {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, kFFFD + kFFFD},  // low before high
  };
  for (const Utf16Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8FromUtf16(c.in), c.utf8);
  }
}

// A Windows argument crosses the option parser as WTF-8 and must come back as
// the very units it was, whether or not they are valid UTF-16.
TEST(Wtf8Test, SpellsAnyUtf16AndReadsItBackUnchanged) {
  const Utf16Case cases[] = {
      {u"sample.exe", "sample.exe"},
      {u"\u00E9\u4E2D\U0001F600", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},  // valid text: plain UTF-8
      {std::u16string{u'a', char16_t(0xD800), u'b'}, "a\xED\xA0\x80" "b"},
      {std::u16string{char16_t(0xDFFF)}, "\xED\xBF\xBF"},
      {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "\xED\xB0\x80\xED\xA0\x80"},  // low before high
      {std::u16string{char16_t(0xD83D), char16_t(0xDE00), char16_t(0xD83D)}, "\xF0\x9F\x98\x80\xED\xA0\xBD"},
  };
  for (const Utf16Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.utf8));
    EXPECT_EQ(Wtf8FromUtf16(c.in), c.utf8);
    EXPECT_EQ(Utf16FromWtf8(c.utf8), c.in);
  }
  // What WTF-8 never holds still decodes, as UTF-8 does.
  EXPECT_EQ(Utf16FromWtf8("x\xFF\xED\xA0"), u"x\uFFFD\uFFFD\uFFFD");
}

struct EscapeCase {
  std::string in;
  std::string out;
};

TEST(AppendJsonStringTest, EscapesWhatJsonRequiresAndNothingElse) {
  const EscapeCase cases[] = {
      {"", "\"\""},
      {"MessageBoxA", "\"MessageBoxA\""},
      {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {"\x01\x0B\x1F", "\"\\u0001\\u000b\\u001f\""},
      {"\x7F\xC2\x81\xE2\x82\xAC", "\"\x7F\xC2\x81\xE2\x82\xAC\""},  // DEL, U+0081 and € stay as they are
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.in));
    std::string out = "[";
    record::AppendJsonString(out, c.in);
    EXPECT_EQ(out, "[" + c.out);
  }
}

TEST(AppendCsvFieldTest, QuotesOnlyFieldsThatNeedIt) {
  const EscapeCase cases[] = {
      {"", ""},
      {"kernel32.dll", "kernel32.dll"},
      {" spaced ; tab\t", " spaced ; tab\t"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.in));
    std::string out = "x,";
    record::AppendCsvField(out, c.in);
    EXPECT_EQ(out, "x," + c.out);
  }
}

TEST(VisibleTextTest, EscapesEveryControlCharacterAndTheBackslash) {
  const EscapeCase cases[] = {
      {"", ""},
      {"MessageBoxA kernel32.dll", "MessageBoxA kernel32.dll"},
      {std::string("\0\t\n\r", 4), "\\0\\t\\n\\r"},
      {"\x01\x07\x08\x0b\x0c\x1b\x1f", "\\x01\\x07\\x08\\x0b\\x0c\\x1b\\x1f"},
      {" ~\x7f", " ~\\x7f"},
      {"\xC2\x80\xC2\x9B\xC2\x9F", "\\u0080\\u009b\\u009f"},      // C1 controls
      {"\xC2\xA0\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80", "\xC2\xA0\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80"},  // no controls
      {"C:\\dir\\x1b.exe", "C:\\\\dir\\\\x1b.exe"},      // a name cannot spell an escape
      {"\x1b]0;title\x07\x1b[2J", "\\x1b]0;title\\x07\\x1b[2J"},
      // Bidirectional controls reorder what a terminal shows: "invoice<RLO>txt.exe"
      // would read as "invoiceexe.txt".
      {"invoice\u202Etxt.exe", "invoice\\u202etxt.exe"},
      {"\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069",
       "\\u061c\\u200e\\u200f\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069"},
      {"\u200D\u2065\u206A", "\u200D\u2065\u206A"},  // their neighbours are kept
  };
  for (const EscapeCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.in));
    EXPECT_EQ(record::VisibleUtf8(c.in), c.out);
    std::u16string visible = u"[";
    record::AppendVisible(visible, Utf16FromUtf8(c.in));
    EXPECT_EQ(visible, u"[" + Utf16FromUtf8(c.out));
  }
}

TEST(PathToOpenTest, RemovesQuotesOnlyOnWindows) {
#ifdef _WIN32
  EXPECT_EQ(PathToOpen(L"\"C:\\a b\\x.exe\""), L"C:\\a b\\x.exe");
  EXPECT_EQ(PathToOpen(L"x\"y.exe"), L"xy.exe");
#else
  EXPECT_EQ(PathToOpen("\"/a b/x.exe\""), "\"/a b/x.exe\"");
  EXPECT_EQ(PathToOpen("x\"y.exe"), "x\"y.exe");
#endif
}

}  // namespace
}  // namespace brasq::cli
