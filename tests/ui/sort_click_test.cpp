// The header-click rule: a click on the last sort's column reverses it, a click
// on the other column sorts by it ascending, and the state outlives new fills.
#include <gtest/gtest.h>

#include "tests/ui/fakes.h"

namespace brasq::testing {
namespace {

// By library, advapi32 < gdi32 < kernel32 < user32 gives RegOpenKeyA, BitBlt, Sleep, MessageBoxA,
// an order unlike both the stored one and the function order.
const std::vector<Declare> kFirstFile = {{"MessageBoxA", "user32.dll"},
                               {"Sleep", "kernel32.dll"},
                               {"RegOpenKeyA", "advapi32.dll"},
                               {"BitBlt", "gdi32.dll"}};
// Sorted by neither column (functions Zed, Alpha, Mid; libraries b, c, a), so seeing this order
// after a fill shows no sort was reapplied.
const std::vector<Declare> kSecondFile = {{"Zed", "b.dll"}, {"Alpha", "c.dll"}, {"Mid", "a.dll"}};

// Collects the first-column text of rows 1 to Count, top to bottom.
std::vector<std::u16string> Functions(const Form1& form) {
  std::vector<std::u16string> names;
  for (std::size_t i = 1; i <= form.LV1().Count(); ++i) names.emplace_back(form.LV1().Text(i));
  return names;
}

// One step of the table below; `click` is the column from 1, while `key` is the expected
// zero-based SortKey, so a click on column 2 leads to key 1.
struct Step {
  const char* what;
  int click;               // 0: fill with the second file instead of clicking
  std::vector<std::u16string> functions;  // shown afterwards, top to bottom
  std::int16_t key;
  SortOrder order;
};

TEST(SortClick, FollowsTheRuleAcrossClicksAndReloads) {
  FormBench bench;
  bench.form.ShowDeclares(kFirstFile, PathText());
  const std::vector<Step> steps = {
      {"first click on the function column reverses the starting ascending order", 1,
       {u"Sleep", u"RegOpenKeyA", u"MessageBoxA", u"BitBlt"}, 0, SortOrder::Descending},
      {"again: ascending", 1, {u"BitBlt", u"MessageBoxA", u"RegOpenKeyA", u"Sleep"}, 0, SortOrder::Ascending},
      {"library column: ascending by library", 2, {u"RegOpenKeyA", u"BitBlt", u"Sleep", u"MessageBoxA"}, 1,
       SortOrder::Ascending},
      {"library column again: descending", 2, {u"MessageBoxA", u"Sleep", u"BitBlt", u"RegOpenKeyA"}, 1,
       SortOrder::Descending},
      {"function column: ascending, not reversed", 1, {u"BitBlt", u"MessageBoxA", u"RegOpenKeyA", u"Sleep"}, 0,
       SortOrder::Ascending},
      {"a new fill shows the analysis order and keeps the state", 0, {u"Zed", u"Alpha", u"Mid"}, 0,
       SortOrder::Ascending},
      {"the last sorted column now sorts opposite to its last sort", 1, {u"Zed", u"Mid", u"Alpha"}, 0,
       SortOrder::Descending},
  };
  // The redraw count is taken before each step, so every click must add exactly one redraw; fills
  // are not checked for redraws.
  for (const Step& step : steps) {
    const int redraws = bench.listView.redraws;
    if (step.click == 0) {
      bench.form.ShowDeclares(kSecondFile, PathText());
    } else {
      bench.form.LV1_ColumnClick(step.click);
      EXPECT_EQ(bench.listView.redraws, redraws + 1) << step.what;
    }
    EXPECT_EQ(Functions(bench.form), step.functions) << step.what;
    EXPECT_EQ(bench.form.LV1().SortKey(), step.key) << step.what;
    EXPECT_EQ(bench.form.LV1().GetSortOrder(), step.order) << step.what;
    // The list's own Sorted flag stays off in every step, even as the sort key and order change.
    EXPECT_FALSE(bench.form.LV1().Sorted()) << step.what;
  }
}

// The library column starts ascending on its first click, whereas the first click on the function
// column reverses the ascending order assumed at the start.
TEST(SortClick, FirstClickOnTheLibraryColumnSortsAscending) {
  FormBench bench;
  bench.form.ShowDeclares(kFirstFile, PathText());
  bench.form.LV1_ColumnClick(2);
  EXPECT_EQ(Functions(bench.form), (std::vector<std::u16string>{u"RegOpenKeyA", u"BitBlt", u"Sleep", u"MessageBoxA"}));
  // Row 1's library is advapi32.dll, so the sub-item moved along with its function.
  EXPECT_EQ(bench.form.LV1().SubItem(1), u"advapi32.dll");
}

}  // namespace
}  // namespace brasq::testing
