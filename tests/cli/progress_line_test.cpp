// The status line of a long run: its text, when it is drawn, and that it is
// erased again without a trace.
#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace brasq::cli {
namespace {

// One row of the format table: the counts to show, the seconds since the run began, and the exact
// line FormatProgress must give back.
struct FormatCase {
  ProgressCounts counts;
  double seconds;
  const char* line;
};

TEST(ProgressLine, FormatsCountsRateAndTheTotalWhereKnown) {
  const FormatCase cases[] = {
      {{120, 5000, 3, 1}, 2.0, "120 of 5000 files, 60 files/s, 3 rejected, 1 failed"},
      {{7, std::nullopt, 0, 2}, 0.5, "7 files, 14 files/s, 0 rejected, 2 failed"},
      {{0, 10, 0, 0}, 0.0, "0 of 10 files, 0 files/s, 0 rejected, 0 failed"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatProgress(c.counts, c.seconds), c.line);
  }
}

// The lambda that Clock hands out captures this, so the FakeClock must outlive every ProgressLine
// built with it; moving now forward is all that drives the drawing.
class FakeClock {
 public:
  std::chrono::steady_clock::time_point now{};
  ProgressLine::Clock Clock() {
    return [this] { return now; };
  }
};

TEST(ProgressLine, DrawsInPlaceOnlyAfterASecondAndClearsToNothing) {
  FakeClock clock;
  std::ostringstream err;
  {
    ProgressLine line(err, true, clock.Clock());
    line.Update({5, 10, 0, 0});
    EXPECT_EQ(err.str(), "") << "nothing in the first second";
    clock.now += std::chrono::seconds(2);
    line.Update({6, 10, 1, 0});
    // Six files in two seconds give 3 files/s, and the leading CR lets the next draw overwrite the
    // line in place.
    EXPECT_EQ(err.str(), "\r6 of 10 files, 3 files/s, 1 rejected, 0 failed");
    line.Update({7, 10, 1, 0});
    EXPECT_EQ(err.str(), "\r6 of 10 files, 3 files/s, 1 rejected, 0 failed") << "at most ten draws a second";
    err.str("");
    line.Clear();
    // Clearing writes CR, then as many spaces as the last line drawn held (that line has 46
    // characters), then CR again.
    EXPECT_EQ(err.str(), "\r" + std::string(46, ' ') + "\r");
    err.str("");
    line.Clear();
    EXPECT_EQ(err.str(), "") << "nothing to clear twice";
    clock.now += std::chrono::seconds(1);
    // Three seconds in, 9 files again give 3 files/s, so this line is also 46 characters wide, and
    // that width is what the destructor's clear must blank.
    line.Update({9, 10, 1, 0});
    err.str("");
  }
  EXPECT_EQ(err.str(), "\r" + std::string(46, ' ') + "\r") << "cleared at the end";

  // Not on a terminal: never a byte.
  std::ostringstream quiet;
  ProgressLine off(quiet, false, clock.Clock());
  clock.now += std::chrono::seconds(5);
  off.Update({1, 1, 0, 0});
  off.Clear();
  EXPECT_EQ(quiet.str(), "");
}

}  // namespace
}  // namespace brasq::cli
