// The declare hash of images built with known declares, against digests
// computed independently of this code (Python's hashlib over the item text).
#include "scan/declare_hash.h"

#include <gtest/gtest.h>

#include "tests/analysis/in_memory.h"

namespace brasq::scan {
namespace {

using fixtures::StoredDeclare;

struct HashCase {
  const char* name;
  std::vector<StoredDeclare> declares;
  const char* expected;  // nullptr: no hash
};

const HashCase kCases[] = {
    {"library_upper_case_without_extension", {{"KERNEL32", "GetTickCount"}}, "27abfd9cfda7519d5efb3f08a2a4f3ce"},
    {"library_with_dll", {{"kernel32.dll", "GetTickCount"}}, "27abfd9cfda7519d5efb3f08a2a4f3ce"},
    {"library_with_upper_case_dll", {{"Kernel32.DLL", "GetTickCount"}}, "27abfd9cfda7519d5efb3f08a2a4f3ce"},
    {"items_in_table_order_joined_by_commas",
     {{"user32", "MessageBoxA"}, {"kernel32", "Sleep"}},
     "e0810ef87af0dcd4fdd5a30b457c5fb2"},
    // Bytes from 0x80 up are hashed as stored, not lowered, whatever the code page shows.
    {"bytes_above_7f_as_stored", {{"lib\xE9\x80", "F\xC4n"}}, "a237ff1a46a0e85082d5b33e031c0dd7"},
    {"only_a_final_dll_ocx_or_sys_goes",
     {{"drv.SYS", "X"}, {"ctl.ocx", "Y"}, {"odd.", "Z"}, {"a.b.dll", "W"}},
     "1390f44b0ddbb2aaf5093ee3d2794509"},
    // Only 'A' to 'Z' are lowered: their neighbours '@', '[', '`' and '{' stay.
    {"letters_and_their_neighbours",
     {{"MixedCase", "@AZ[`az{aBcDeFgHiJkLmNoPqRsTuVwXyZ"}},
     "7f58b2e3833755d58c8ff6f2372153dc"},
    {"empty_library_name", {{"", "F"}}, "080140a463ef48d7305b3a11330fc327"},
    // A declare by ordinal is hashed as its function "#N" ("comctl32.#413").
    {"by_ordinal", {{"comctl32", std::nullopt, fixtures::kDeclareType, 413}}, "eef11a65e8ec7e9c44a18eca58b3bf85"},
    {"by_ordinal_among_named",
     {{"user32", "MessageBoxA"}, {"comctl32", std::nullopt, fixtures::kDeclareType, 413},
      {"Shell32", std::nullopt, fixtures::kDeclareType, 680}},
     "97d23ab46d6bae793435f4f2f2d77fff"},
    {"no_rows", {}, nullptr},
    {"only_entries_that_are_no_declares", {{"kernel32", "F", 6}}, nullptr},
};

void PrintTo(const HashCase& c, std::ostream* os) { *os << c.name; }

class DeclareHashCase : public ::testing::TestWithParam<HashCase> {};

TEST_P(DeclareHashCase, MatchesTheIndependentDigest) {
  const HashCase& c = GetParam();
  fixtures::VbImageOptions options;
  options.declares = c.declares;
  const auto analysis = ::brasq::testing::Analyze(fixtures::BuildVbImage(options).bytes);
  ASSERT_EQ(analysis.verdict, ::brasq::testing::Verdict::Accepted);
  const std::optional<std::string> hash = DeclareHash(analysis.entries);
  if (c.expected) {
    ASSERT_TRUE(hash);
    EXPECT_EQ(*hash, c.expected);
  } else {
    EXPECT_FALSE(hash);
  }
}

INSTANTIATE_TEST_SUITE_P(DeclareHash, DeclareHashCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HashCase>& info) { return std::string(info.param.name); });

TEST(DeclareHash, LongNamesAreHashedWhole) {
  // Names longer than the pieces the hash is fed in.
  fixtures::VbImageOptions options;
  options.declares = {{std::string(1000, 'L'), std::string(700, 'F')}};
  const auto analysis = ::brasq::testing::Analyze(fixtures::BuildVbImage(options).bytes);
  ASSERT_EQ(analysis.verdict, ::brasq::testing::Verdict::Accepted);
  EXPECT_EQ(DeclareHash(analysis.entries), "2085dab77c948fc59ca2f0eea004f7ec");
}

TEST(DeclareHash, ItemsAcrossThePiecesTheHashIsFedIn) {
  // Twelve items of about 1,100 bytes: some begin in one piece and end in the next.
  fixtures::VbImageOptions options;
  std::string library;
  for (int i = 0; i < 100; ++i) library += "MiXeD";
  for (int row = 0; row < 12; ++row) {
    const std::string part = (row < 10 ? "Fn0" : "Fn") + std::to_string(row);
    std::string function;
    for (int i = 0; i < 150; ++i) function += part;
    options.declares.push_back({library + ".DLL", function});
  }
  const auto analysis = ::brasq::testing::Analyze(fixtures::BuildVbImage(options).bytes);
  ASSERT_EQ(analysis.verdict, ::brasq::testing::Verdict::Accepted);
  EXPECT_EQ(DeclareHash(analysis.entries), "a96a3b1d67f60a4d10a33c83e7f97591");
}

TEST(DeclareHash, EveryByteValueIsLoweredOrKept) {
  // Bytes 1 to 255 in one name: only the ASCII capitals change, wherever they
  // fall in the pieces the lowering works on.
  std::string everyByte;
  for (int byte = 1; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  fixtures::VbImageOptions options;
  options.declares = {{"X", everyByte}};
  const auto analysis = ::brasq::testing::Analyze(fixtures::BuildVbImage(options).bytes);
  ASSERT_EQ(analysis.verdict, ::brasq::testing::Verdict::Accepted);
  EXPECT_EQ(DeclareHash(analysis.entries), "9bce60c1a310934e80f174f37d0bad58");
}

}  // namespace
}  // namespace brasq::scan
