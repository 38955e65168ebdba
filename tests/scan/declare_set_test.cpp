// The declare set hash of images built with known declares, against digests
// computed independently of this code (Python's hashlib over the sorted lines),
// and what it groups that the declare hash keeps apart.
#include "scan/declare_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "scan/declare_hash.h"
#include "tests/analysis/in_memory.h"

namespace brasq::scan {
namespace {

using fixtures::StoredDeclare;

struct SetCase {
  const char* name;
  std::vector<StoredDeclare> declares;
  const char* expected;  // nullptr: no hash
};

// Names of about 1,100 bytes sharing a 500-byte beginning, more than a piece of the hashed text.
std::vector<StoredDeclare> LongLines() {
  std::string library;
  for (int i = 0; i < 100; ++i) library += "MiXeD";
  std::vector<StoredDeclare> declares;
  for (int row = 0; row < 12; ++row) {
    const std::string part = (row < 10 ? "Fn0" : "Fn") + std::to_string(row);
    std::string function;
    for (int i = 0; i < 150; ++i) function += part;
    declares.push_back({library + ".DLL", function});
  }
  return declares;
}

std::string EveryByte() {
  std::string bytes;
  for (int byte = 1; byte < 256; ++byte) bytes += static_cast<char>(byte);
  return bytes;
}

const SetCase kSetCases[] = {
    // The command-line guide's worked example: the lines
    // advapi32.dll!regopenkeyexa kernel32.dll!gettickcount kernel32.dll!sleep shell32.dll!shellexecutea
    // user32.dll!messageboxa, each ending in "\n".
    {"sample",
     {{"kernel32", "GetTickCount"},
      {"user32", "MessageBoxA"},
      {"kernel32", "Sleep"},
      {"advapi32", "RegOpenKeyExA"},
      {"shell32", "ShellExecuteA"}},
     "459e1aea47febf0bf0990a4e678f7ac1"},
    // The same set in another order, in other cases, one declare twice.
    {"sample_reordered_recased_repeated",
     {{"SHELL32.DLL", "ShellExecuteA"},
      {"Kernel32", "sleep"},
      {"ADVAPI32", "RegOpenKeyExA"},
      {"user32.dll", "MessageBoxA"},
      {"kernel32", "GetTickCount"},
      {"kernel32", "Sleep"}},
     "459e1aea47febf0bf0990a4e678f7ac1"},
    // The library as shown: ".dll" added where it has no dot, any other extension kept.
    {"library_without_extension", {{"x", "Foo"}}, "7787bfe01c4abe1349be4c5afe4c1121"},
    {"library_with_dll", {{"x.dll", "Foo"}}, "7787bfe01c4abe1349be4c5afe4c1121"},
    {"library_with_ocx", {{"x.ocx", "Foo"}}, "cbcbdbfc97eb5928bb13dcc75975780a"},
    // Bytes from 0x80 up are hashed as stored, not lowered.
    {"bytes_above_7f_as_stored", {{"lib\xE9\x80", "F\xC4n"}}, "7e2b34af86760479fb4a091efc89629a"},
    {"by_ordinal",
     {{"comctl32", std::nullopt, fixtures::kDeclareType, 413}, {"user32", "MessageBoxA"}},
     "a676002396eb97f09a0455613d336732"},
    // Lines are sorted as whole lines: "a.b!c!x" before "a.b!z", though library "a.b" sorts before "a.b!c".
    {"sorted_as_whole_lines", {{"a.b", "z"}, {"a.b!c", "x"}}, "a6f9c8707dbe454f5511be08cfbde93e"},
    // Bytes compare unsigned: "z" (0x7a) before "\xe9".
    {"bytes_compare_unsigned", {{"k.dll", "\xE9"}, {"k.dll", "z"}}, "93b6e0686fd35eb64f6884f8fd2c4359"},
    {"long_lines_across_pieces", LongLines(), "fa27edad3cb9efa34642612be13c78b3"},
    {"every_byte_value", {{"X", EveryByte()}}, "6f15060fba74df32074d558e72a301a6"},
    {"no_rows", {}, nullptr},
    {"only_entries_that_are_no_declares", {{"kernel32", "F", 6}}, nullptr},
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

::brasq::testing::Analysis Loaded(const std::vector<StoredDeclare>& declares) {
  fixtures::VbImageOptions options;
  options.declares = declares;
  return ::brasq::testing::Analyze(fixtures::BuildVbImage(options).bytes);
}

class DeclareSetCase : public ::testing::TestWithParam<SetCase> {};

TEST_P(DeclareSetCase, MatchesTheIndependentDigest) {
  const SetCase& c = GetParam();
  const auto analysis = Loaded(c.declares);
  ASSERT_EQ(analysis.verdict, ::brasq::testing::Verdict::Accepted);
  const std::optional<std::string> set = DeclareSet(analysis.entries);
  if (c.expected) {
    ASSERT_TRUE(set);
    EXPECT_EQ(*set, c.expected);
  } else {
    EXPECT_FALSE(set);
  }
}

INSTANTIATE_TEST_SUITE_P(DeclareSet, DeclareSetCase, ::testing::ValuesIn(kSetCases),
                         [](const ::testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

// Every order of one set, and the set with a declare added or dropped: one
// hash for the orders, where the declare hash has one an order.
TEST(DeclareSet, OneForEveryOrderOfOneSet) {
  std::vector<StoredDeclare> declares = {
      {"kernel32", "GetTickCount"}, {"user32", "MessageBoxA"}, {"kernel32", "Sleep"}, {"advapi32", "RegOpenKeyExA"}};
  std::sort(declares.begin(), declares.end(), [](const auto& a, const auto& b) { return a.function < b.function; });
  const std::optional<std::string> first = DeclareSet(Loaded(declares).entries);
  ASSERT_TRUE(first);
  std::vector<std::string> hashes;
  do {
    const auto analysis = Loaded(declares);
    EXPECT_EQ(DeclareSet(analysis.entries), first);
    hashes.push_back(DeclareHash(analysis.entries).value());
  } while (std::next_permutation(declares.begin(), declares.end(),
                                 [](const auto& a, const auto& b) { return a.function < b.function; }));
  std::sort(hashes.begin(), hashes.end());
  EXPECT_EQ(std::unique(hashes.begin(), hashes.end()) - hashes.begin(), 24) << "the declare hash follows the order";

  std::vector<StoredDeclare> more = declares;
  more.push_back({"gdi32", "BitBlt"});
  EXPECT_NE(DeclareSet(Loaded(more).entries), first);
  declares.pop_back();
  EXPECT_NE(DeclareSet(Loaded(declares).entries), first);
}

// Rows that all point into one long stored name, each a byte further in:
// every line differs and shares its beginning with all the others. Sorted
// without copies, such a table is hashed in about the time of its bytes.
TEST(DeclareSet, RowsIntoOneLongNameAreSortedWhole) {
  const std::string run(4000, 'L');
  std::vector<Declare> rows;
  for (std::size_t i = 0; i < 3000; ++i) rows.push_back({std::string_view(run).substr(i % 1000), "kernel32.dll"});
  // The same lines, each as its own text, in another order.
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < 1000; ++i) texts.push_back(run.substr(999 - i));
  std::vector<Declare> copies;
  for (const std::string& text : texts) copies.push_back({text, "KERNEL32.dll"});
  const std::optional<std::string> set = DeclareSet(rows);
  ASSERT_TRUE(set);
  EXPECT_EQ(set, DeclareSet(copies));
  copies.pop_back();
  EXPECT_NE(set, DeclareSet(copies));
}

// Lines past kMostCopiedLineBytes in all are sorted where they are stored,
// fewer are copied first: one set gives one hash either way, whatever its
// order, its case and its repeats.
TEST(DeclareSet, CopiedOrNotOneSetGivesOneHash) {
  std::vector<std::string> names;
  for (int i = 0; i < 600; ++i) names.push_back(std::string(i % 7 == 0 ? 3000 : 40, static_cast<char>('a' + i % 26)) + std::to_string(i));
  std::size_t bytes = 0;
  std::vector<Declare> few, many;
  for (const std::string& name : names) {
    few.push_back({name, "k.dll"});
    bytes += name.size() + 7;
  }
  ASSERT_LE(bytes, kMostCopiedLineBytes);
  // The same lines many times over, in the other order and upper case: past the bound.
  std::vector<std::string> upper;
  for (const std::string& name : names) {
    std::string shouted = name;
    for (char& c : shouted) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    upper.push_back(std::move(shouted));
  }
  while (bytes <= kMostCopiedLineBytes) {
    for (auto name = upper.rbegin(); name != upper.rend(); ++name) {
      many.push_back({*name, "K.DLL"});
      bytes += name->size() + 7;
    }
  }
  EXPECT_EQ(DeclareSet(few), DeclareSet(many));
  many.pop_back();  // still every line: the first pass holds them all
  EXPECT_EQ(DeclareSet(few), DeclareSet(many));
  few.pop_back();
  EXPECT_NE(DeclareSet(few), DeclareSet(many));
}

TEST(DeclareSet, EndsWithNothingOnceStopped) {
  const std::atomic<bool> stop{true};
  const auto analysis = Loaded({{"kernel32", "Sleep"}});
  EXPECT_EQ(DeclareSet(analysis.entries, &stop), std::nullopt);
  const std::atomic<bool> go{false};
  EXPECT_TRUE(DeclareSet(analysis.entries, &go));
}

}  // namespace
}  // namespace brasq::scan
