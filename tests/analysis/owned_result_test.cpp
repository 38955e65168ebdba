#include "analysis/owned_result.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/analysis/in_memory.h"

namespace brasq {
namespace {

using testing::Entry;

std::vector<std::string> Texts(std::span<const Declare> declares) {
  std::vector<std::string> texts;
  for (const Declare& declare : declares) texts.push_back(std::string(declare.library) + "!" + std::string(declare.function));
  return texts;
}

// The loader reuses its storage: what was kept stays as it was loaded.
TEST(OwnedResultTest, OutlivesTheLoadersNextLoad) {
  fixtures::VbImageOptions other;
  other.declares = {{"gdi32", "BitBlt"}, {"winmm", "timeGetTime"}, {"ole32", "CoInitialize"}};
  Loader loader;
  const OwnedResult kept(loader.Load(fixtures::BuildVbImage(fixtures::SampleProgramOptions()).bytes));
  ASSERT_TRUE(loader.Load(fixtures::BuildVbImage(other).bytes).IsLoaded());

  EXPECT_EQ(kept.Status(), LoadStatus::Loaded);
  EXPECT_FALSE(kept.Reason());
  EXPECT_EQ(Texts(kept.Declares()),
            (std::vector<std::string>{"kernel32.dll!GetTickCount", "user32.dll!MessageBoxA", "kernel32.dll!Sleep",
                                      "advapi32.dll!RegOpenKeyExA", "shell32.dll!ShellExecuteA"}));
}

TEST(OwnedResultTest, KeepsTheOrdinalOfADeclareByOrdinal) {
  fixtures::VbImageOptions options;
  options.declares = {{"comctl32", std::nullopt, fixtures::kDeclareType, 413}, {"user32", "MessageBoxA"}};
  Loader loader;
  const OwnedResult kept(loader.Load(fixtures::BuildVbImage(options).bytes));
  ASSERT_TRUE(loader.Load(fixtures::BuildVbImage(fixtures::SampleProgramOptions()).bytes).IsLoaded());
  ASSERT_EQ(kept.Declares().size(), 2u);
  EXPECT_EQ(kept.Declares()[0], (Declare{"#413", "comctl32.dll", 413}));
  EXPECT_EQ(kept.Declares()[1], Entry("user32.dll", "MessageBoxA"));
}

// Names that overlap in storage, as the loader hands them out (suffixes of one
// run, a library name running on into its ".dll"), are kept as one copy of
// the stretch they cover; names in other storage, and empty names, beside them.
TEST(OwnedResultTest, KeepsOverlappingNamesOnce) {
  std::string run = "GetTickCount.dll";
  std::string elsewhere = "Sleep";
  const std::string_view all = run;
  const std::vector<Declare> declares = {
      Entry(all, all.substr(0, 12)),   // GetTickCount.dll, GetTickCount
      Entry(all.substr(3), all.substr(3, 9)),  // TickCount.dll, TickCount
      Entry(all.substr(7, 5), elsewhere),      // Count, Sleep
      Entry({}, std::string_view(nullptr, 0)),
  };
  const OwnedResult kept(LoadResult::Loaded(declares));
  run.assign(run.size(), '?');
  elsewhere.assign(elsewhere.size(), '?');

  EXPECT_EQ(Texts(kept.Declares()), (std::vector<std::string>{"GetTickCount.dll!GetTickCount",
                                                              "TickCount.dll!TickCount", "Count!Sleep", "!"}));
  EXPECT_EQ(kept.NameBytes(), std::string_view("GetTickCount.dllSleep").size());
}

// A table whose every entry names the same bytes costs those bytes once.
TEST(OwnedResultTest, ManyEntriesOfTheSameNameCostItsBytesOnce) {
  const std::string name(32 * 1024, 'N');
  const std::vector<Declare> declares(32'768, Entry(name, name));
  const OwnedResult kept(LoadResult::Loaded(declares));
  EXPECT_EQ(kept.NameBytes(), name.size());
  ASSERT_EQ(kept.Declares().size(), declares.size());
  EXPECT_EQ(kept.Declares().back(), declares.back());
}

TEST(OwnedResultTest, KeepsWhyALoadFailed) {
  Loader loader;
  const OwnedResult kept(loader.Load(std::vector<std::uint8_t>{'h', 'i'}));
  ASSERT_TRUE(loader.Load(fixtures::BuildVbImage(fixtures::SampleProgramOptions()).bytes).IsLoaded());
  EXPECT_EQ(kept.Status(), LoadStatus::Rejected);
  ASSERT_TRUE(kept.Reason());
  EXPECT_EQ(ReasonCodeName(kept.Reason()->code), "no-mz");
  EXPECT_TRUE(kept.Declares().empty());
  EXPECT_EQ(kept.View().reason->detail, kept.Reason()->detail);
}

}  // namespace
}  // namespace brasq
