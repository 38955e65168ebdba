/*
 * Builds the status text and redraws it in place with a carriage return. Update limits how often
 * it draws by the injected clock, timed from construction. shownWidth_ records the widest line
 * since the last Clear, so Update pads over it and Clear blanks exactly that many columns.
 */
#include "cli/progress_line.h"

#include <ostream>

namespace brasq::cli {
namespace {

constexpr std::chrono::seconds kQuietStart{1};
constexpr std::chrono::milliseconds kRedrawEvery{100};

}  // namespace

std::string FormatProgress(const ProgressCounts& counts, double seconds) {
  std::string line = std::to_string(counts.done);
  if (counts.total) line += " of " + std::to_string(*counts.total);
  line += " files, ";
  // Whole files per second, truncated: 120 done in 1.5 s shows 80, and no elapsed time shows 0.
  line += std::to_string(seconds > 0 ? static_cast<std::size_t>(static_cast<double>(counts.done) / seconds) : 0);
  line += " files/s, " + std::to_string(counts.rejected) + " rejected, " + std::to_string(counts.failed) + " failed";
  return line;
}

ProgressLine::ProgressLine(std::ostream& err, bool enabled, Clock clock)
    : err_(err), enabled_(enabled), clock_(std::move(clock)), start_(clock_()), lastDrawn_(start_) {}

void ProgressLine::Update(const ProgressCounts& counts) {
  if (!enabled_) return;
  const auto now = clock_();
  // Silent for the first second, then at most one draw per 100 ms.
  if (now - start_ < kQuietStart || now - lastDrawn_ < kRedrawEvery) return;
  const std::string line = FormatProgress(counts, std::chrono::duration<double>(now - start_).count());
  // The line only grows in width but for the rate; pad over what a longer one left.
  const std::size_t width = line.size() < shownWidth_ ? shownWidth_ : line.size();
  err_ << '\r' << line << std::string(width - line.size(), ' ');
  err_.flush();
  shownWidth_ = width;
  lastDrawn_ = now;
}

void ProgressLine::Clear() {
  if (shownWidth_ == 0) return;
  err_ << '\r' << std::string(shownWidth_, ' ') << '\r';
  err_.flush();
  shownWidth_ = 0;
}

}  // namespace brasq::cli
