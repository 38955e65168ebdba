// The Open button and the drop on the list: which paths reach the load, and
// what the user sees afterwards.
#include <gtest/gtest.h>

#include "tests/ui/fakes.h"
#include "ui/is_file.h"
#include "ui/load_message.h"

namespace brasq::testing {
namespace {

using Rows = std::vector<std::pair<std::u16string, std::u16string>>;

// Each {library, function} pair written into a fixture image comes back as a row of the function
// and the library with ".dll" added, in the same order, as kFirstRows shows for kFirstDeclares.
const std::vector<fixtures::StoredDeclare> kFirstDeclares = {{"user32", "MessageBoxA"}, {"kernel32", "Sleep"}};
const std::vector<fixtures::StoredDeclare> kSecondDeclares = {{"gdi32", "BitBlt"}};
const Rows kFirstRows = {{u"MessageBoxA", u"user32.dll"}, {u"Sleep", u"kernel32.dll"}};
const Rows kSecondRows = {{u"BitBlt", u"gdi32.dll"}};

// The bench holds Form1 over fakes and a fixture folder; `first` keeps the path of the image
// loaded by LoadFirst so later checks can compare the path panel against it.
class FileIntake : public ::testing::Test {
 protected:
  // Loads the first image through the Open button, so later steps can show
  // that a failure leaves its rows and panels.
  void LoadFirst() {
    first = bench.folder.WriteImage("first.exe", kFirstDeclares);
    bench.dialog.choice = first;
    bench.form.cmdOpen_Click();
    // A fatal assertion inside a void helper only returns from the helper, so the calling test
    // goes on even if this fails.
    ASSERT_EQ(bench.Rows(), kFirstRows);
  }
  // Rows, the count panel and the path panel are checked together; the path is turned into UTF-16
  // through std::filesystem::path so the same check works whether PathText is UTF-8 or UTF-16.
  void ExpectFirstStillShown() {
    EXPECT_EQ(bench.Rows(), kFirstRows);
    EXPECT_EQ(bench.statusBar.panels[1], u"计数: 2");
    EXPECT_EQ(bench.statusBar.panels[2], std::filesystem::path(first).u16string());
  }

  FormBench bench;
  PathText first;
};

TEST_F(FileIntake, OpenLoadsTheChosenFileWithTheFilter) {
  LoadFirst();
  EXPECT_EQ(bench.dialog.filters, (std::vector<std::u16string>{
                                      u"for VB(*.exe;*.dll;*.ocx)|*.exe;*.dll;*.ocx|所有文件(*.*)|*.*"}));
  ExpectFirstStillShown();
  EXPECT_TRUE(bench.messages.shown.empty());
}

TEST_F(FileIntake, CancelledOpenChangesNothingAndSaysNothing) {
  LoadFirst();
  // Counts the list fills made so far; a cancelled dialog must not add another fill, not even one
  // that repeats the same rows.
  const std::size_t fills = bench.listView.shownCounts.size();
  // An empty choice is how the fake dialog reports that the user cancelled.
  bench.dialog.choice.reset();
  bench.form.cmdOpen_Click();
  ExpectFirstStillShown();
  EXPECT_EQ(bench.listView.shownCounts.size(), fills);
  EXPECT_TRUE(bench.messages.shown.empty());
}

TEST_F(FileIntake, OpenedFileThatIsNotAnImageIsReportedAndLeavesThePreviousRows) {
  LoadFirst();
  bench.dialog.choice = bench.folder.WriteOther("notes.exe");
  bench.form.cmdOpen_Click();
  ASSERT_EQ(bench.messages.shown.size(), 1u);
  EXPECT_EQ(bench.messages.shown[0].text, kFormatMessage);
  EXPECT_EQ(bench.messages.shown[0].icon, MessageIcon::Stop);
  ExpectFirstStillShown();
  // Copying after the failed load shows that the first image's rows are still in the list, not a
  // partial second load.
  bench.form.cmdCopy_Click();
  // Each function name is padded to 50 characters: "MessageBoxA" has 11 characters plus 39 spaces
  // and "Sleep" has 5 plus 45, and every line ends in CR LF.
  const std::u16string pad39(39, u' '), pad45(45, u' ');
  EXPECT_EQ(bench.clipboard.text, u"MessageBoxA" + pad39 + u"user32.dll\r\nSleep" + pad45 + u"kernel32.dll\r\n");
}

TEST_F(FileIntake, OpenedSixtyFourBitImageGetsTheFormatMessage) {
  LoadFirst();
  fixtures::VbImageOptions options = fixtures::SampleProgramOptions();
  // 0x20B is the PE32+ (64-bit) optional-header magic. The rest of the sample image stays as it
  // is, so only the bitness rejects it.
  options.optionalHeaderMagic = 0x20B;
  bench.dialog.choice = bench.folder.WriteBytes("x64.exe", fixtures::BuildVbImage(options).bytes);
  bench.form.cmdOpen_Click();
  ASSERT_EQ(bench.messages.shown.size(), 1u);
  EXPECT_EQ(bench.messages.shown[0].text, kFormatMessage);
  EXPECT_EQ(bench.messages.shown[0].icon, MessageIcon::Stop);
  ExpectFirstStillShown();
}

TEST_F(FileIntake, OpenHasNoIsFileTestSoAFolderGetsTheOpenErrorMessage) {
  LoadFirst();
  // The folder itself is chosen. Open has no is-file test, so the load fails to open the folder
  // and reports the exclamation-icon error, not the format stop that the drop path would skip.
  bench.dialog.choice = bench.folder.Path().native();
  bench.form.cmdOpen_Click();
  ASSERT_EQ(bench.messages.shown.size(), 1u);
  EXPECT_EQ(bench.messages.shown[0].icon, MessageIcon::Exclamation);
  ExpectFirstStillShown();
}

TEST_F(FileIntake, OpenRemovesTheQuotesOfAPathBeforeLoadingIt) {
  const PathText path = bench.folder.WriteImage("with space.exe", kSecondDeclares);
  // The path is wrapped in quotes, and a third quote goes five characters from the end, so "with
  // space.exe" ends as `with space".exe"`. Every quote has to be removed, not only the outer pair.
  PathText quoted = PathChar('"') + path + PathChar('"');
  quoted.insert(quoted.size() - 5, 1, PathChar('"'));
  bench.dialog.choice = quoted;
  bench.form.cmdOpen_Click();
  EXPECT_TRUE(bench.messages.shown.empty());
  EXPECT_EQ(bench.Rows(), kSecondRows);
  EXPECT_EQ(bench.statusBar.panels[2], std::filesystem::path(path).u16string());
}

// Only the ASCII double quote is dropped. Single quotes, spaces and the typographic quotes U+201C
// and U+201D stay as they are.
TEST(WithoutQuotes, RemovesEveryDoubleQuoteAndNothingElse) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"\"C:\\a b\\x.exe\"", u"C:\\a b\\x.exe"},
      {u"a\"b\"\"c", u"abc"},
      {u"  'x' ", u"  'x' "},
      {u"\u201Cx\u201D\"", u"\u201Cx\u201D"},
  };
  for (const auto& [given, expected] : cases) {
    // Each case goes through std::filesystem::path so it is in the build's native PathText.
    const PathText path = std::filesystem::path(given).native();
    EXPECT_EQ(WithoutQuotes(path), std::filesystem::path(expected).native());
  }
}

// The drop lists the new image before `first`; only the first path is loaded, so the rows and path
// panel change to the second image.
TEST_F(FileIntake, DropLoadsOnlyTheFirstPath) {
  LoadFirst();
  const PathText second = bench.folder.WriteImage("second.dll", kSecondDeclares);
  bench.form.LV1_OLEDragDrop(FakeDrop({second, first}));
  EXPECT_EQ(bench.Rows(), kSecondRows);
  EXPECT_EQ(bench.statusBar.panels[2], std::filesystem::path(second).u16string());
}

// The rejected first path reports the format message and ends the drop; the good second path is
// never tried, so the earlier image stays.
TEST_F(FileIntake, DroppedFirstPathThatIsRejectedWinsOverALaterGoodOne) {
  LoadFirst();
  const PathText second = bench.folder.WriteImage("second.dll", kSecondDeclares);
  bench.form.LV1_OLEDragDrop(FakeDrop({bench.folder.WriteOther("readme.txt"), second}));
  ASSERT_EQ(bench.messages.shown.size(), 1u);
  EXPECT_EQ(bench.messages.shown[0].text, kFormatMessage);
  ExpectFirstStillShown();
}

// None of these drops shows a message. The folder case also carries `first` after the folder and
// still loads nothing, because only the first path counts and it is not a file.
TEST_F(FileIntake, DropsThatAreNotAFileAreIgnoredSilently) {
  LoadFirst();
  struct Case {
    const char* what;
    FakeDrop drop;
  };
  const Case cases[] = {
      {"text, not a file list", FakeDrop({first}, /*CF_TEXT*/ 1)},
      {"an empty file list", FakeDrop({})},
      {"a folder", FakeDrop({bench.folder.Path().native(), first})},
      {"a path that names nothing", FakeDrop({(bench.folder.Path() / "gone.exe").native()})},
  };
  for (const Case& c : cases) {
    bench.form.LV1_OLEDragDrop(c.drop);
    EXPECT_TRUE(bench.messages.shown.empty()) << c.what;
    ExpectFirstStillShown();
  }
}

// IsFile asks the file-system fake whether the path exists and for its attributes; the fake
// answers per path from `answers`.
TEST(IsFile, ExistsAndIsNotADirectory) {
  struct Case {
    const char* what;
    int exists;
    std::uint32_t attributes;
    bool isFile;
  };
  // 0x10 is the directory attribute bit: it is set in 0x10 and 0x30, which give false, and clear
  // in 0x20 and 0x7, which give true. An existence result of 0 or −1, or unreadable attributes,
  // gives false whatever else is reported.
  const Case cases[] = {
      {"plain file", 1, 0x20, true},
      {"read-only hidden system file", 1, 0x7, true},
      {"folder", 1, 0x10, false},
      {"folder with more bits", 1, 0x30, false},
      {"attributes unreadable", 1, kInvalidFileAttributes, false},
      {"missing", 0, 0x20, false},
      {"error from the existence test", -1, 0x20, false},
  };
  for (const Case& c : cases) {
    // A one-character path is enough; the answers map is keyed by it.
    const PathText path(1, PathChar('p'));
    FakeFiles files;
    files.answers[path] = {c.exists, c.attributes};
    EXPECT_EQ(IsFile(files, path), c.isFile) << c.what;
  }
}

}  // namespace
}  // namespace brasq::testing
