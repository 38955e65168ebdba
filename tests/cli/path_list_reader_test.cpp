// The path list's lines: split at LF with a CR before it dropped, empty lines
// skipped, and lines longer than the reader keeps handed out cut short, at
// every position of line ends against read ends.
#include "cli/path_list_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/fake_streams.h"

namespace brasq::cli::testing {
namespace {

struct Line {
  std::string text;
  bool tooLong = false;
  friend bool operator==(const Line&, const Line&) = default;
  friend void PrintTo(const Line& line, std::ostream* os) {
    *os << ::testing::PrintToString(line.text) << (line.tooLong ? " (too long)" : "");
  }
};

struct ReaderCase {
  std::string input;
  std::vector<Line> lines;
};

std::vector<Line> ReadAll(PathListReader& reader) {
  std::vector<Line> lines;
  while (const std::optional<ListLine> line = reader.Next()) lines.push_back({std::string(line->text), line->tooLong});
  return lines;
}

TEST(PathListReaderTest, SplitsLinesAndCutsLongOnesWhereverReadsEnd) {
  // Lines of up to 4 bytes are kept whole.
  const ReaderCase cases[] = {
      {"", {}},
      {"\n\r\n\n", {}},
      {"a\nbb\r\ncc", {{"a"}, {"bb"}, {"cc"}}},
      {"abcd\nabcd\r\nabcd", {{"abcd"}, {"abcd"}, {"abcd"}}},
      {"abcde\nx", {{"abcd", true}, {"x"}}},
      {"abcd\r\r\nx\r", {{"abcd", true}, {"x"}}},  // only the last CR goes
      {"a\rb\n", {{"a\rb"}}},
      {"abcdefghijklmnop\nx\n", {{"abcd", true}, {"x"}}},
      {"abcdefghijklmnop", {{"abcd", true}}},  // too long at the end, without a newline
      {"abcdefghij\n\nabcdefghij\r\n", {{"abcd", true}, {"abcd", true}}},
      {"abcde\r\n", {{"abcd", true}}},
      {std::string("ab\0d\n", 5), {{std::string("ab\0d", 4)}}},
  };
  for (const ReaderCase& c : cases) {
    for (const std::size_t readSize : {1, 2, 3, 5, 100}) {
      SCOPED_TRACE(::testing::PrintToString(c.input) + " in reads of " + std::to_string(readSize));
      FakeInput input(c.input, {}, readSize);
      PathListReader reader(input, 4);
      EXPECT_EQ(ReadAll(reader), c.lines);
      EXPECT_FALSE(reader.Error());
      EXPECT_FALSE(reader.Next()) << "the end stays the end";
    }
  }
}

TEST(PathListReaderTest, AFailedReadEndsTheListAndDropsTheUnfinishedLine) {
  const std::error_code failure = std::make_error_code(std::errc::io_error);
  for (const std::size_t readSize : {1, 3, 100}) {
    SCOPED_TRACE(readSize);
    FakeInput input("one\ntwo\nthr", failure, readSize);
    PathListReader reader(input, 4);
    EXPECT_EQ(ReadAll(reader), (std::vector<Line>{{"one"}, {"two"}}));
    EXPECT_EQ(reader.Error(), failure);
    const std::size_t reads = input.Reads();
    EXPECT_FALSE(reader.Next());
    EXPECT_EQ(input.Reads(), reads) << "no read after the failure";
  }
}

}  // namespace
}  // namespace brasq::cli::testing
