/*
 * Checks ListRows, the row store behind the list view. Rows are numbered from 1, and each has a
 * text and a sub-item. A sort key (0 for the text, 1 for the sub-item), an order and a sorted flag
 * decide whether rows are kept in order as they are added or changed. Fill and Shown convert
 * between plain pairs and rows so each test compares whole lists. TextLess is also checked
 * directly, as the comparison the sorted rows follow.
 */
#include "ui/list_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brasq {
namespace {

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

// Fill sets each sub-item on the index that Add returns, which is the row's sorted place while the
// list is sorted.
ListRows Fill(const Pairs& pairs) {
  ListRows rows;
  for (const auto& [text, sub] : pairs) rows.SetSubItem(rows.Add(text), sub);
  return rows;
}

Pairs Shown(const ListRows& rows) {
  Pairs pairs;
  for (std::size_t i = 1; i <= rows.Count(); ++i) pairs.emplace_back(rows.Text(i), rows.SubItem(i));
  return pairs;
}

const Pairs kSample = {{u"b", u"y.dll"}, {u"C", u"x.dll"}, {u"a", u"z.dll"}};

TEST(ListRows, AddsAtTheEndWhileNotSorted) {
  ListRows rows = Fill(kSample);
  EXPECT_EQ(Shown(rows), kSample);
  // The defaults are key 0, meaning the text, ascending order and not sorted.
  EXPECT_EQ(rows.SortKey(), 0);
  EXPECT_EQ(rows.GetSortOrder(), SortOrder::Ascending);
  EXPECT_FALSE(rows.Sorted());
}

TEST(ListRows, SettingSortedSortsAtOnceAndUnsettingKeepsTheOrder) {
  ListRows rows = Fill(kSample);
  rows.SetSortKey(1);
  EXPECT_EQ(Shown(rows), kSample) << "changing the key alone does not sort";
  // With key 1 the rows sort by sub-item: x.dll, y.dll, z.dll.
  rows.SetSorted(true);
  const Pairs byLibrary = {{u"C", u"x.dll"}, {u"b", u"y.dll"}, {u"a", u"z.dll"}};
  EXPECT_EQ(Shown(rows), byLibrary);
  rows.SetSorted(false);
  EXPECT_EQ(Shown(rows), byLibrary);
  rows.SetSortOrder(SortOrder::Descending);
  EXPECT_EQ(Shown(rows), byLibrary) << "no longer keeping itself sorted";
  // An unsorted list appends, so the fourth row goes to index 4 even though "0" would sort first.
  EXPECT_EQ(rows.Add(u"0"), 4u);
}

TEST(ListRows, WhileSortedKeyOrderAndNewRowsKeepTheListSorted) {
  ListRows rows = Fill(kSample);
  rows.SetSorted(true);
  // "C" comes after "b" because the comparison ignores ASCII case.
  EXPECT_EQ(Shown(rows), (Pairs{{u"a", u"z.dll"}, {u"b", u"y.dll"}, {u"C", u"x.dll"}}));
  rows.SetSortOrder(SortOrder::Descending);
  EXPECT_EQ(Shown(rows), (Pairs{{u"C", u"x.dll"}, {u"b", u"y.dll"}, {u"a", u"z.dll"}}));
  const std::size_t at = rows.Add(u"bb");
  // Descending by text is C, bb, b, a, so the new row goes to index 2.
  EXPECT_EQ(at, 2u);
  rows.SetSubItem(at, u"w.dll");
  // Changing the key while sorted re-sorts at once, by sub-item descending: z, y, x, w.
  rows.SetSortKey(1);
  EXPECT_EQ(Shown(rows), (Pairs{{u"a", u"z.dll"}, {u"b", u"y.dll"}, {u"C", u"x.dll"}, {u"bb", u"w.dll"}}));
  rows.SetSubItem(1, u"a.dll");  // moves to its sorted place at once
  EXPECT_EQ(rows.Text(4), u"a");
}

TEST(ListRows, ClearRemovesRowsButNotTheSortState) {
  ListRows rows = Fill(kSample);
  rows.SetSortKey(1);
  rows.SetSortOrder(SortOrder::Descending);
  rows.Clear();
  EXPECT_EQ(rows.Count(), 0u);
  EXPECT_EQ(rows.SortKey(), 1);
  EXPECT_EQ(rows.GetSortOrder(), SortOrder::Descending);
}

// "f", "F" and "f" compare equal, and both directions keep them in fill order 1, 2, 4; descending
// reverses the keys but not the rows with equal keys.
TEST(ListRows, EqualKeysKeepTheirOrderBothWays) {
  ListRows rows = Fill({{u"f", u"1"}, {u"F", u"2"}, {u"e", u"3"}, {u"f", u"4"}});
  rows.SetSorted(true);
  EXPECT_EQ(Shown(rows), (Pairs{{u"e", u"3"}, {u"f", u"1"}, {u"F", u"2"}, {u"f", u"4"}}));
  rows.SetSortOrder(SortOrder::Descending);
  EXPECT_EQ(Shown(rows), (Pairs{{u"f", u"1"}, {u"F", u"2"}, {u"f", u"4"}, {u"e", u"3"}}));

  // Enough rows that a sort which does not keep equal keys in order would show
  // it: a few keys, each repeated dozens of times in either case, scattered.
  // Each row's sub-item is its place in the fill.
  const std::u16string keys[] = {u"f", u"F", u"e", u"gg", u"E", u"G", u"Gg"};
  Pairs many;
  for (int i = 0; i < 300; ++i) {
    const std::string place = std::to_string(1000 + i);
    // (i × 11 + i / 7) % 7 scatters the seven keys, for example i = 0 → "f", 1 → "E", 7 → "F". The
    // sub-items 1000 to 1299 all have four digits, so comparing them as text matches their fill
    // order.
    many.emplace_back(keys[(i * 11 + i / 7) % 7], std::u16string(place.begin(), place.end()));
  }
  ListRows sorted = Fill(many);
  for (const SortOrder order : {SortOrder::Ascending, SortOrder::Descending}) {
    SCOPED_TRACE(order == SortOrder::Ascending ? "ascending" : "descending");
    // The descending pass starts from the ascending result; equal keys were in fill order there,
    // so a stable sort keeps them so again.
    sorted.SetSorted(false);
    sorted.SetSortOrder(order);
    sorted.SetSorted(true);
    const Pairs shown = Shown(sorted);
    ASSERT_EQ(shown.size(), many.size());
    for (std::size_t i = 1; i < shown.size(); ++i) {
      const auto& [before, after] = std::pair(shown[i - 1], shown[i]);
      const bool ascending = order == SortOrder::Ascending;
      ASSERT_FALSE(ascending ? TextLess(after.first, before.first) : TextLess(before.first, after.first)) << i;
      if (!TextLess(before.first, after.first) && !TextLess(after.first, before.first)) {
        ASSERT_LT(before.second, after.second) << "rows with equal keys out of their fill order at " << i;
      }
    }
  }
}

// Key 5 has no column, so every row compares equal and the order stays as filled.
TEST(ListRows, AColumnBeyondTheSubItemsLeavesTheOrder) {
  ListRows rows = Fill(kSample);
  rows.SetSortKey(5);
  rows.SetSorted(true);
  EXPECT_EQ(Shown(rows), kSample);
}

// "_x" before "ax" shows that letters fold to lower case, since '_' (0x5F) lies between 'Z' and
// 'a'. A shorter prefix is less, and non-ASCII code units such as the CJK text compare above ASCII
// letters.
TEST(TextLess, IgnoresAsciiCaseAndOtherwiseComparesCharacterCodes) {
  struct Case {
    std::u16string a, b;
    bool less;
  };
  for (const Case& c : {Case{u"abc", u"ABD", true}, Case{u"ABD", u"abc", false}, Case{u"Zeta", u"alpha", false},
                        Case{u"ab", u"abc", true}, Case{u"", u"a", true}, Case{u"a", u"", false},
                        Case{u"_x", u"ax", true}, Case{u"获取", u"a", false}, Case{u"Same", u"sAME", false}}) {
    EXPECT_EQ(TextLess(c.a, c.b), c.less) << std::string(c.a.begin(), c.a.end());
  }
}

}  // namespace
}  // namespace brasq
