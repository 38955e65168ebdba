/*
 * Tests how CopyText lays out list rows and how the copy button uses the clipboard. Each row is
 * the name, then spaces up to 50 characters, or a single space when the name is 50 or longer, then
 * the library and CRLF. Rows follow the list's current order: insertion order, or sorted order
 * once sorting is on.
 */
#include "ui/copy_text.h"

#include <gtest/gtest.h>

#include "tests/ui/fakes.h"

namespace brasq::testing {
namespace {

TEST(CopyText, NamePaddedToFiftyOrFollowedByOneSpace) {
  struct Case {
    std::size_t nameLength, spaces;
  };
  // E.g. a 49-character name gets 1 space to reach 50, and names of 50 or more also get 1, so the
  // columns are never joined.
  for (const Case c : {Case{0, 50}, Case{1, 49}, Case{49, 1}, Case{50, 1}, Case{51, 1}, Case{80, 1}}) {
    ListRows rows;
    const std::u16string name(c.nameLength, u'F');
    rows.SetSubItem(rows.Add(name), u"lib.dll");
    EXPECT_EQ(CopyText(rows), name + std::u16string(c.spaces, u' ') + u"lib.dll\r\n") << c.nameLength;
  }
}

TEST(CopyText, OneLinePerRowInTheOrderShown) {
  ListRows rows;
  // Padding counts UTF-16 units: the two-unit 获取 gets 48 spaces and Beep gets 46.
  rows.SetSubItem(rows.Add(u"获取"), u"k.dll");
  rows.SetSubItem(rows.Add(u"Beep"), u"");
  const std::u16string pad48(48, u' '), pad46(46, u' ');
  EXPECT_EQ(CopyText(rows), u"获取" + pad48 + u"k.dll\r\nBeep" + pad46 + u"\r\n");
  rows.SetSorted(true);
  EXPECT_EQ(CopyText(rows), u"Beep" + pad46 + u"\r\n获取" + pad48 + u"k.dll\r\n");
}

TEST(CopyClick, EmptiesTheClipboardThenPutsTheText) {
  FormBench bench;
  bench.clipboard.text = u"left from before";
  bench.form.cmdCopy_Click();
  EXPECT_EQ(bench.clipboard.calls, (std::vector<std::string>{"Clear", "SetText"}));
  // Clear sets the fake's text to nullopt, so an empty string here means SetText ran with the
  // empty list's text.
  EXPECT_EQ(bench.clipboard.text, u"");
}

TEST(CopyClick, CopiesSortedRowsAfterASortAndListOrderAfterANewFill) {
  FormBench bench;
  const std::vector<Declare> entries = {{"Two", "b.dll"}, {"One", "a.dll"}};
  bench.form.ShowDeclares(entries, PathText());
  // After a column click the copy follows the sorted list; showing the declares again brings back
  // their given order.
  bench.form.LV1_ColumnClick(2);
  const std::u16string pad47(47, u' ');
  bench.form.cmdCopy_Click();
  EXPECT_EQ(bench.clipboard.text, u"One" + pad47 + u"a.dll\r\nTwo" + pad47 + u"b.dll\r\n");
  bench.form.ShowDeclares(entries, PathText());
  bench.form.cmdCopy_Click();
  EXPECT_EQ(bench.clipboard.text, u"Two" + pad47 + u"b.dll\r\nOne" + pad47 + u"a.dll\r\n");
}

}  // namespace
}  // namespace brasq::testing
