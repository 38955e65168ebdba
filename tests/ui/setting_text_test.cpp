/*
 * Checks the text form of stored numbers and booleans. FormatNumberText writes a float with up to
 * seven significant digits, no exponent and the locale's decimal separator. ReadSingleText and
 * ReadDoubleText accept only that form, optionally padded with spaces, and return nullopt for
 * anything else. ReadBooleanText takes "True", "False" or such a number. Text written for a finite
 * single must read back as the same value.
 */
#include "ui/setting_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/shell/fake_registry.h"

namespace brasq {
namespace {

struct FormatCase {
  float value;
  std::u16string_view separator;
  std::u16string_view text;
};

// For example, 1/3 becomes 0.3333333 and 3555.3333 becomes 3555.333. 12345678 rounds to 1234568 ×
// 10 and is written in full as 12345680, and −0 is written as "0".
TEST(NumberTextTest, FormatsSevenSignificantDigitsWithFractionOnlyWhenNotWhole) {
  const FormatCase cases[] = {
      {0.0f, u".", u"0"},
      {-0.0f, u".", u"0"},
      {9000.0f, u".", u"9000"},
      {-300.0f, u".", u"-300"},
      {1234.5f, u".", u"1234.5"},
      {1234.5f, u",", u"1234,5"},
      {-15.25f, u"\u066B", u"-15\u066B25"},  // a separator outside ASCII
      {1.0f / 3.0f, u".", u"0.3333333"},
      {3555.3333f, u".", u"3555.333"},
      {0.001f, u".", u"0.001"},
      {1e-7f, u".", u"0.0000001"},
      {1234567.0f, u".", u"1234567"},
      // Eight digits are rounded to seven, and the value then has no fraction.
      {1234567.5f, u".", u"1234568"},
      {12345678.0f, u".", u"12345680"},
      {99999.99f, u".", u"99999.99"},
      {9999999.5f, u".", u"10000000"},
  };
  for (const FormatCase& c : cases) {
    // Failures are labelled with the expected text turned printable, since some cases are not
    // ASCII.
    SCOPED_TRACE(testing::Printable(c.text));
    EXPECT_EQ(FormatNumberText(c.value, c.separator), c.text);
  }
}

TEST(NumberTextTest, NonFiniteValueIsWrittenAsATextThatReadsAsAbsent) {
  for (const float value : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    // Whatever text infinity or NaN produces must read back as absent, so a stored non-finite
    // value falls back the same way a missing one does.
    EXPECT_EQ(ReadSingleText(FormatNumberText(value, u"."), u"."), std::nullopt);
  }
}

struct ReadCase {
  std::u16string_view text;
  std::u16string_view separator;
  std::optional<float> value;
};

TEST(NumberTextTest, ReadsItsOwnFormAndNothingElse) {
  // Spaces may pad the text, and a digit on only one side of the separator is enough. A leading
  // plus, an exponent, hex, a second separator and a lone sign or separator are all rejected.
  const ReadCase cases[] = {
      {u"1234.5", u".", 1234.5f},
      {u"1234,5", u",", 1234.5f},
      {u"-15\u066B25", u"\u066B", -15.25f},
      {u"  42 ", u".", 42.0f},
      {u"-7", u".", -7.0f},
      {u"5.", u".", 5.0f},
      {u".5", u".", 0.5f},
      {u"0.3333333", u".", 0.3333333f},
      // The other locale's separator is not a separator here.
      {u"1,5", u".", std::nullopt},
      {u"1.5", u",", std::nullopt},
      {u"", u".", std::nullopt},
      {u"   ", u".", std::nullopt},
      {u"-", u".", std::nullopt},
      {u".", u".", std::nullopt},
      {u"abc", u".", std::nullopt},
      {u"12px", u".", std::nullopt},
      {u"1 2", u".", std::nullopt},
      {u"1e3", u".", std::nullopt},
      {u"0x10", u".", std::nullopt},
      {u"+5", u".", std::nullopt},
      {u"--5", u".", std::nullopt},
      {u"1.2.3", u".", std::nullopt},
      // Fullwidth digits are not digits of the number text.
      {u"\uFF11\uFF12", u".", std::nullopt},
      // Beyond single precision's range.
      {u"1000000000000000000000000000000000000000", u".", std::nullopt},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(testing::Printable(c.text));
    // The float limit is about 3.4 × 10^38, so the 10^39 case has no single value and reads as
    // absent.
    EXPECT_EQ(ReadSingleText(c.text, c.separator), c.value);
  }
}

TEST(NumberTextTest, DoubleReadsBeyondSinglePrecision) {
  // The same 10^39 text that the single reader rejects fits a double.
  EXPECT_EQ(ReadDoubleText(u"1000000000000000000000000000000000000000", u"."), 1e39);
  EXPECT_EQ(ReadDoubleText(u"2", u"."), 2.0);
  EXPECT_EQ(ReadDoubleText(u"2,0", u","), 2.0);
  EXPECT_EQ(ReadDoubleText(u"two", u"."), std::nullopt);
}

TEST(NumberTextTest, WrittenTextReadsBackAsTheSameSingle) {
  for (const std::u16string_view separator : {u".", u","}) {
    // These values have short exact decimal forms, so writing and then reading must return them
    // bit for bit.
    for (const float value : {0.0f, 9000.0f, -4560.0f, 1234.5f, 0.125f, 7654321.0f, -0.0625f}) {
      SCOPED_TRACE(value);
      EXPECT_EQ(ReadSingleText(FormatNumberText(value, separator), separator), value);
    }
  }
}

struct BooleanCase {
  std::u16string_view text;
  std::optional<bool> value;
};

TEST(BooleanTextTest, TrueFalseOrANumber) {
  // "True" and "False" must match exactly apart from surrounding spaces. Anything else is read as
  // a number, where zero is false and any other value, such as −1 or 2.5, is true.
  const BooleanCase cases[] = {
      {u"True", true},
      {u"False", false},
      {u" True ", true},
      {u"0", false},
      {u"1", true},
      {u"-1", true},
      {u"0.0", false},
      {u"2.5", true},
      {u"true", std::nullopt},
      {u"FALSE", std::nullopt},
      {u"Yes", std::nullopt},
      {u"", std::nullopt},
      {u"Truee", std::nullopt},
  };
  for (const BooleanCase& c : cases) {
    SCOPED_TRACE(testing::Printable(c.text));
    EXPECT_EQ(ReadBooleanText(c.text, u"."), c.value);
  }
}

}  // namespace
}  // namespace brasq
