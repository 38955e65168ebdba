#pragma once
// The status line of a long run on a terminal: files done (of how many, where
// known), files a second, and how many were rejected or failed so far. It is
// drawn on standard error in place (a carriage return, no newline), only once
// the run has lasted a second, at most ten times a second; it is cleared
// before any other line goes to standard error and at the end of the run.
#include <chrono>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace brasq::cli {

struct ProgressCounts {
  std::size_t done = 0;
  std::optional<std::size_t> total;  // known when every path was on the command line
  std::size_t rejected = 0;
  std::size_t failed = 0;
};

// "120 of 5000 files, 85 files/s, 3 rejected, 1 failed"
std::string FormatProgress(const ProgressCounts& counts, double seconds);

class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // Draws nothing unless `enabled` (standard error is a terminal).
  ProgressLine(std::ostream& err, bool enabled, Clock clock = std::chrono::steady_clock::now);
  ~ProgressLine() { Clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Update(const ProgressCounts& counts);
  // Erases the line, if one is shown.
  void Clear();

 private:
  std::ostream& err_;
  bool enabled_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_;  // also after a clear: a run of messages redraws no faster
  std::size_t shownWidth_ = 0;
};

}  // namespace brasq::cli
