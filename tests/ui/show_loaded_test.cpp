// Showing a loaded file (GetAPIList): the rows in list order, the count and the path in the panels.
#include <gtest/gtest.h>

#include "tests/ui/fakes.h"

namespace brasq::testing {
namespace {

// Widens the stored path through std::filesystem::path into the UTF-16 text that the third
// status-bar panel (index 2) is compared against.
std::u16string Shown(const PathText& path) { return std::filesystem::path(path).u16string(); }

TEST(ShowLoaded, ShowsTheRowsInListOrderWithCountAndPath) {
  FormBench bench;
  std::vector<fixtures::StoredDeclare> declares;
  // Library names count down while function names count up, so row 0 is {"lib24", "Func0"}; stored
  // order then differs from a sort by either column.
  for (int i = 0; i < 25; ++i) declares.push_back({"lib" + std::to_string(24 - i), "Func" + std::to_string(i)});
  const PathText path = bench.folder.WriteImage("many.exe", declares);
  ASSERT_TRUE(bench.form.LoadFile(path));
  bench.form.ShowLoaded();
  ASSERT_EQ(bench.form.LV1().Count(), 25u);
  // Rows are counted from 1, so row i holds Func(i-1) and lib(25-i).dll: row 1 is Func0 with
  // lib24.dll, and the shown library carries a ".dll" the stored name lacks.
  for (std::size_t i = 1; i <= 25; ++i) {
    EXPECT_EQ(bench.form.LV1().Text(i), U16("Func" + std::to_string(i - 1)));
    EXPECT_EQ(bench.form.LV1().SubItem(i), U16("lib" + std::to_string(25 - i) + ".dll"));
  }
  EXPECT_EQ(bench.statusBar.panels[1], u"计数: 25");
  EXPECT_EQ(bench.statusBar.panels[2], Shown(path));
  // A single entry of 25 means the fake list view recorded one fill holding all the rows.
  EXPECT_EQ(bench.listView.shownCounts, (std::vector<std::size_t>{25}));
}

TEST(ShowLoaded, EmptyListShowsCountZeroAndThePath) {
  FormBench bench;
  // An old row is shown first so the test proves an empty load clears it.
  bench.form.ShowDeclares(std::vector<Declare>{{"Old", "x.dll"}}, PathText());
  const PathText path = bench.folder.WriteImage("none.exe", {});
  ASSERT_TRUE(bench.form.LoadFile(path));
  bench.form.ShowLoaded();
  EXPECT_EQ(bench.form.LV1().Count(), 0u);
  EXPECT_EQ(bench.statusBar.panels[1], u"计数: 0");
  EXPECT_EQ(bench.statusBar.panels[2], Shown(path));
}

TEST(ShowLoaded, SecondLoadReplacesEverything) {
  FormBench bench;
  ASSERT_TRUE(bench.form.LoadFile(bench.folder.WriteImage("a.exe", {{"a", "One"}, {"a", "Two"}, {"a", "Three"}})));
  bench.form.ShowLoaded();
  const PathText second = bench.folder.WriteImage("b.exe", {{"Version.dll", "GetFileVersionInfoA"}});
  ASSERT_TRUE(bench.form.LoadFile(second));
  bench.form.ShowLoaded();
  // Rows compares every row as a pair, so any of a.exe's three rows left behind fails here.
  EXPECT_EQ(bench.Rows(), (std::vector<std::pair<std::u16string, std::u16string>>{
                              {u"GetFileVersionInfoA", u"Version.dll"}}));
  EXPECT_EQ(bench.statusBar.panels[1], u"计数: 1");
  EXPECT_EQ(bench.statusBar.panels[2], Shown(second));
}

}  // namespace
}  // namespace brasq::testing
