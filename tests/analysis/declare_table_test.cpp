/*
 * Tests for reading the declare table: each test builds a synthetic VB image with the fixtures,
 * often pokes bytes into the built image to redirect or corrupt a table entry or record, then runs
 * Analyze and checks the verdict and the listed entries. The pokes reveal the layout the reader
 * walks: an external table of 8-byte entries whose second word is a record's address, and records
 * that hold a library name address, a function name address and then a 16-bit ordinal. Every test
 * builds its own image, so no test depends on another's edits.
 */
#include <gtest/gtest.h>

#include <set>

#include "tests/analysis/in_memory.h"

namespace brasq {
namespace {

using fixtures::BuildVbImage;
using fixtures::StoredDeclare;
using fixtures::ImageKind;
using fixtures::VbImage;
using fixtures::VbImageOptions;
using testing::Analyze;
using testing::Declares;
using testing::Entry;
using testing::Verdict;

// Sample options apart from the declares, so each test controls only the table.
VbImageOptions WithDeclares(std::vector<StoredDeclare> declares) {
  VbImageOptions options;
  options.declares = std::move(declares);
  return options;
}

// All in "kernel32", named F0 to F(count-1), so a test can tell from the last entry's name whether
// the walk reached the end.
std::vector<StoredDeclare> Numbered(int count) {
  std::vector<StoredDeclare> declares;
  for (int i = 0; i < count; ++i) declares.push_back({"kernel32", "F" + std::to_string(i)});
  return declares;
}

// Both file alignments and both image kinds must give the same five entries in the same order.
TEST(ReadDeclareTable, ListsDeclaresInTableOrder) {
  for (const bool compact : {false, true}) {
    for (const ImageKind kind : {ImageKind::Program, ImageKind::Library}) {
      VbImageOptions options = fixtures::SampleProgramOptions();
      options.compactFileAlignment = compact;
      options.kind = kind;
      const auto result = Analyze(BuildVbImage(options).bytes);
      ASSERT_EQ(result.verdict, Verdict::Accepted) << compact;
      const Declares expected = {
          Entry("kernel32.dll", "GetTickCount"), Entry("user32.dll", "MessageBoxA"),
          Entry("kernel32.dll", "Sleep"),        Entry("advapi32.dll", "RegOpenKeyExA"),
          Entry("shell32.dll", "ShellExecuteA"),
      };
      EXPECT_EQ(result.entries, expected) << "compact=" << compact;
    }
  }
}

// ".dll" is added only when the stored name has no dot anywhere: a dot in a folder part or at the
// very end keeps the name as stored, an empty name becomes ".dll", and case is kept.
TEST(ReadDeclareTable, LibraryNameGetsDllOnlyWithoutAnyDot) {
  const std::pair<std::string, std::string> cases[] = {
      {"kernel32", "kernel32.dll"},           {"Version.dll", "Version.dll"}, {"odd.", "odd."}, {"", ".dll"},
      {"C:\\my.dir\\lib", "C:\\my.dir\\lib"}, {"KERNEL32", "KERNEL32.dll"},
  };
  for (const auto& [stored, shown] : cases) {
    const auto result = Analyze(BuildVbImage(WithDeclares({{stored, "F"}})).bytes);
    ASSERT_EQ(result.verdict, Verdict::Accepted) << stored;
    ASSERT_EQ(result.entries.size(), 1u);
    EXPECT_EQ(result.entries[0].library, shown) << stored;
  }
}

TEST(ReadDeclareTable, OnlyDeclareEntriesAreListed) {
  // Type 7 marks a declare; every other type has another record layout.
  const auto result = Analyze(BuildVbImage(WithDeclares({
                                               {"a", "Kept1"},
                                               {"b", "Type6", 6},
                                               {"c", "Type5", 5},
                                               {"d", "Type0", 0},
                                               {"e", "Type21", 21},
                                               {"f", std::nullopt},  // no function name: passed over
                                               {"g", "Kept2"},
                                               {"g", "Kept2"},  // declared twice: listed twice
                                           }))
                                  .bytes);
  ASSERT_EQ(result.verdict, Verdict::Accepted);
  // Only the type 7 records with a function name are listed; both "g" records are listed.
  const Declares expected = {Entry("a.dll", "Kept1"), Entry("g.dll", "Kept2"), Entry("g.dll", "Kept2")};
  EXPECT_EQ(result.entries, expected);
}

// Declare's fields are function, library and ordinal, in that order.
Declare ByOrdinal(std::string_view library, std::string_view function, std::uint16_t ordinal) {
  return Declare{function, library, ordinal};
}

TEST(ReadDeclareTable, DeclaresByOrdinalAreListedAsHashN) {
  // `Alias "#N"` stores no function name (address 0) and the ordinal after the
  // two addresses; an ordinal of 0 means there is none.
  const auto result = Analyze(BuildVbImage(WithDeclares({
                                               {"user32", "MessageBoxA"},
                                               {"comctl32", std::nullopt, 7, 413},
                                               {"shell32.dll", std::nullopt, 7, 680},
                                               {"comctl32", std::nullopt, 7, 0},
                                               {"comctl32", std::nullopt, 6, 410},  // no declare
                                               {"x", std::nullopt, 7, 65'535},
                                               {"x", std::nullopt, 7, 1},
                                               {"kernel32", "Sleep", 7, 9},  // a name wins over an ordinal
                                           }))
                                  .bytes);
  ASSERT_EQ(result.verdict, Verdict::Accepted);
  // Six entries: the by-ordinal record with ordinal 0 and the type 6 record give none, and "Sleep"
  // with ordinal 9 is listed as a named declare.
  const Declares expected = {
      Entry("user32.dll", "MessageBoxA"), ByOrdinal("comctl32.dll", "#413", 413), ByOrdinal("shell32.dll", "#680", 680),
      ByOrdinal("x.dll", "#65535", 65'535), ByOrdinal("x.dll", "#1", 1),   Entry("kernel32.dll", "Sleep"),
  };
  EXPECT_EQ(result.entries, expected);
}

TEST(ReadDeclareTable, ADeclareByOrdinalThatCannotBeReadIsPassedOver) {
  // Such entries were passed over before they were listed: none may fail a load.
  const auto unreadableLibrary = [](std::uint32_t libraryVa) {
    // The first record's library name address, its first word, is replaced; the second declare is
    // the one that must survive.
    VbImage image = BuildVbImage(WithDeclares({{"comctl32", std::nullopt, 7, 413}, {"k", "F"}}));
    image.PokeU32(image.DeclareRecordAt(0), libraryVa);
    return image;
  };
  const std::pair<const char*, VbImage> cases[] = {
      {"library address 0", unreadableLibrary(0)},
      {"library address below the image", unreadableLibrary(0x1000)},
      {"library name without a zero in 32,766 bytes", [] {
         VbImage image = BuildVbImage(WithDeclares({{std::string(40'000, 'l'), "F"}, {"k", "F"}}));
         // The function address is zeroed and an ordinal written, so this record becomes a
         // by-ordinal declare whose 40,000-byte library name has no zero within the limit.
         image.PokeU32(image.DeclareRecordAt(0) + 4, 0);
         image.PokeU16(image.DeclareRecordAt(0) + 8, 413);
         return image;
       }()},
      {"ordinal cut by the end of the file", [] {
         VbImage image = BuildVbImage(WithDeclares({{"comctl32", std::nullopt, 7, 413}, {"k", "F"}}));
         // The record moved to the file's last 9 bytes: one byte of its ordinal is in the file.
         const auto record = static_cast<std::int64_t>(image.bytes.size()) - 9;
         image.PokeU32(record, image.PeekU32(image.DeclareRecordAt(0)));
         image.PokeU32(record + 4, 0);
         image.PokeU8(record + 8, 5);
         // The first table entry's record address is pointed at the moved record: 4 bytes library,
         // 4 bytes zero function address, and only the low byte of the ordinal inside the file.
         image.PokeU32(image.externalTableAt + 4, image.VaOfOffset(record));
         return image;
       }()},
  };
  // Every case is accepted and lists only the second declare.
  for (const auto& [what, image] : cases) {
    const auto result = Analyze(image.bytes);
    ASSERT_EQ(result.verdict, Verdict::Accepted) << what;
    EXPECT_EQ(result.entries, (Declares{Entry("k.dll", "F")})) << what;
  }
}

TEST(ReadDeclareTable, MissingLibraryNameFailsTheWalk) {
  // A declare without a library name fails the whole analysis, while one without a function name
  // is merely passed over.
  EXPECT_EQ(Analyze(BuildVbImage(WithDeclares({{std::nullopt, "F"}})).bytes).verdict, Verdict::Failed);
  // ...but not when the entry is no declare at all.
  EXPECT_EQ(Analyze(BuildVbImage(WithDeclares({{std::nullopt, "F", 6}})).bytes).verdict, Verdict::Accepted);
}

TEST(ReadDeclareTable, CountsWithinSixteenBitsAreWalkedWhole) {
  struct CountCase {
    std::int32_t storedCount;
    int declares;
    Verdict verdict;
    std::size_t listed;
  };
  // The stored count is signed: zero and values down to -32767 list nothing, -32768 fails, and
  // positive counts up to 32768 are walked whole, while 32769 fails.
  const CountCase cases[] = {
      {0, 3, Verdict::Accepted, 0},
      {-1, 3, Verdict::Accepted, 0},
      {-32767, 3, Verdict::Accepted, 0},
      {-32768, 3, Verdict::Failed, 0},
      {4096, 4096, Verdict::Accepted, 4096},
      {4097, 4097, Verdict::Accepted, 4097},
      {32768, 32768, Verdict::Accepted, 32768},
      {32769, 32769, Verdict::Failed, 0},
  };
  for (const CountCase& c : cases) {
    VbImageOptions options = WithDeclares(Numbered(c.declares));
    // The builder still writes c.declares records; only the count the reader sees is replaced.
    options.externalCount = c.storedCount;
    const auto result = Analyze(BuildVbImage(options).bytes);
    EXPECT_EQ(testing::ToString(result.verdict), testing::ToString(c.verdict)) << c.storedCount;
    if (c.verdict == Verdict::Accepted) {
      ASSERT_EQ(result.entries.size(), c.listed) << c.storedCount;
      if (c.listed) {
        const std::string last = "F" + std::to_string(c.listed - 1);
        EXPECT_EQ(result.entries.back().function, last);
      }
    }
  }
}

TEST(ReadDeclareTable, TableCutOffByTheEndOfTheFileFails) {
  // The table is moved to the file's last 8 bytes: its first entry exists (zeros,
  // passed over), a second would lie past the end.
  for (const auto& [count, verdict] : {std::pair{1, Verdict::Accepted}, std::pair{2, Verdict::Failed}}) {
    VbImage image = BuildVbImage(WithDeclares({}));
    // The project info holds the table's address at +0x234 and its entry count at +0x238; 8 bytes
    // before the end leaves room for exactly one 8-byte entry.
    image.PokeU32(image.projectInfoAt + 0x234, image.VaOfOffset(static_cast<std::int64_t>(image.bytes.size()) - 8));
    image.PokeU32(image.projectInfoAt + 0x238, static_cast<std::uint32_t>(count));
    EXPECT_EQ(testing::ToString(Analyze(image.bytes).verdict), testing::ToString(verdict)) << count;
  }
}

TEST(ReadDeclareTable, FunctionNamePastTheEndIsEmpty) {
  VbImage image = BuildVbImage(WithDeclares({{"lib", "F"}}));
  // The function name address lies 100 bytes past the file's end, yet the declare is still listed,
  // with an empty name.
  image.PokeU32(image.DeclareRecordAt(0) + 4, image.imageBase + static_cast<std::uint32_t>(image.bytes.size()) + 100);
  const auto result = Analyze(image.bytes);
  ASSERT_EQ(result.verdict, Verdict::Accepted);
  EXPECT_EQ(result.entries, (Declares{Entry("lib.dll", "")}));
}

TEST(ReadDeclareTable, NameLengthLimit) {
  // A 32,766-byte function name is accepted; one byte more fails the analysis.
  for (const auto& [length, verdict] : {std::pair{32'766, Verdict::Accepted}, std::pair{32'767, Verdict::Failed}}) {
    const auto result = Analyze(BuildVbImage(WithDeclares({{"lib", std::string(length, 'n')}})).bytes);
    EXPECT_EQ(testing::ToString(result.verdict), testing::ToString(verdict)) << length;
  }
}

TEST(ReadDeclareTable, NamesIntoTheSameBytesShareOneText) {
  VbImage image = BuildVbImage(WithDeclares({{"kernel32", "GetTickCount"}, {"x", "y"}, {"z", "w"}}));
  // Record 1 points 3 bytes into "GetTickCount" and shares record 0's library; record 2 points 6
  // bytes into "kernel32" and shares record 0's function, giving "32.dll".
  const std::uint32_t lib = image.PeekU32(image.DeclareRecordAt(0));
  const std::uint32_t func = image.PeekU32(image.DeclareRecordAt(0) + 4);
  image.PokeU32(image.DeclareRecordAt(1), lib);
  image.PokeU32(image.DeclareRecordAt(1) + 4, func + 3);
  image.PokeU32(image.DeclareRecordAt(2), lib + 6);
  image.PokeU32(image.DeclareRecordAt(2) + 4, func);
  const auto result = Analyze(image.bytes);
  ASSERT_EQ(result.verdict, Verdict::Accepted);
  EXPECT_EQ(result.entries, (Declares{Entry("kernel32.dll", "GetTickCount"), Entry("kernel32.dll", "TickCount"),
                                        Entry("32.dll", "GetTickCount")}));
  const Declare& first = result.entries[0];
  // Pointer checks, not text checks: the entries must view the same stored bytes rather than
  // copies.
  EXPECT_EQ(result.entries[1].function.data(), first.function.data() + 3);
  EXPECT_EQ(result.entries[2].function.data(), first.function.data());
  // The library text with its added ".dll" is stored so that "32.dll" is a view 6 bytes into
  // "kernel32.dll".
  EXPECT_EQ(result.entries[2].library.data(), first.library.data() + 6);
}

TEST(ReadDeclareTable, ManyEntriesIntoOneLongNameStayCheap) {
  // 32,768 declares whose names all point into one run of 32,766 bytes: listed
  // in full, without a copy of the run per entry.
  std::vector<StoredDeclare> declares = Numbered(32'768);
  declares[0].function = std::string(32'766, 'n');
  declares[0].library = std::string(32'766, 'l');
  VbImage image = BuildVbImage(WithDeclares(declares));
  const std::uint32_t lib = image.PeekU32(image.DeclareRecordAt(0));
  const std::uint32_t func = image.PeekU32(image.DeclareRecordAt(0) + 4);
  for (int i = 1; i < 32'768; ++i) {
    // Entry i points i % 100 bytes into both long runs, so entries 1 and 101 both start one byte
    // in and must share one stored library text.
    image.PokeU32(image.DeclareRecordAt(i), lib + static_cast<std::uint32_t>(i % 100));
    image.PokeU32(image.DeclareRecordAt(i) + 4, func + static_cast<std::uint32_t>(i % 100));
  }
  const auto result = Analyze(image.bytes);
  ASSERT_EQ(result.verdict, Verdict::Accepted);
  ASSERT_EQ(result.entries.size(), 32'768u);
  EXPECT_EQ(result.entries[101].function, std::string(32'765, 'n'));
  EXPECT_EQ(result.entries[101].library, std::string(32'765, 'l') + ".dll");
  EXPECT_EQ(result.entries[101].library.data(), result.entries[1].library.data());
}

TEST(ReadDeclareTable, NamesReachingFurtherBackEachTimeStayCheap) {
  // 32,766 declares whose names end at the same zero, each starting one byte
  // before the last: a handful of stored runs serve them all.
  constexpr int kCount = 32'766;
  std::vector<StoredDeclare> declares = Numbered(kCount);
  declares[0].function = std::string(kCount, 'n');
  VbImage image = BuildVbImage(WithDeclares(declares));
  const std::uint32_t func = image.PeekU32(image.DeclareRecordAt(0) + 4);
  for (int i = 0; i < kCount; ++i) {
    // Entry i starts kCount-1-i bytes into the run, so its name has i+1 bytes and every name ends
    // at the run's zero.
    image.PokeU32(image.DeclareRecordAt(i) + 4, func + static_cast<std::uint32_t>(kCount - 1 - i));
  }
  const auto result = Analyze(image.bytes);
  ASSERT_EQ(result.verdict, Verdict::Accepted);
  ASSERT_EQ(result.entries.size(), static_cast<std::size_t>(kCount));
  std::set<const char*> storedRuns;
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(result.entries[i].function.size(), static_cast<std::size_t>(i + 1));
    const std::string_view name = result.entries[i].function;
    // The end address of each name identifies the stored run it views; at most 20 distinct ends
    // means the names share a few runs instead of each storing its own.
    storedRuns.insert(name.data() + name.size());
  }
  EXPECT_LE(storedRuns.size(), 20u);
}

TEST(ReadDeclareTable, InvalidStructureAddressesFail) {
  // A library's VB header address is never checked by validation; the walk fails on it.
  VbImageOptions library = fixtures::SampleProgramOptions();
  library.kind = ImageKind::Library;
  VbImage lowHeader = BuildVbImage(library);
  const std::int64_t code = lowHeader.OffsetOfRva(
      lowHeader.PeekU32(lowHeader.OffsetOfRva(lowHeader.PeekU32(lowHeader.exportDirectoryAt + 28))));
  lowHeader.PokeU32(code + 2, 0x100);
  EXPECT_EQ(Analyze(lowHeader.bytes).verdict, Verdict::Failed);

  VbImage lowProject = BuildVbImage(fixtures::SampleProgramOptions());
  // The VB header's word at +0x30 is the project info address, replaced with the same low address.
  lowProject.PokeU32(lowProject.vbHeaderAt + 0x30, 0x100);
  EXPECT_EQ(Analyze(lowProject.bytes).verdict, Verdict::Failed);

  VbImage lowRecord = BuildVbImage(fixtures::SampleProgramOptions());
  // The third table entry's record address (entries are 8 bytes, the address at +4) set low: the
  // walk fails rather than passing the entry over.
  lowRecord.PokeU32(lowRecord.externalTableAt + 8 * 2 + 4, 0x100);
  EXPECT_EQ(Analyze(lowRecord.bytes).verdict, Verdict::Failed);
}

}  // namespace
}  // namespace brasq
