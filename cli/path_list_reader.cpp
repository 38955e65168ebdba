#include "cli/path_list_reader.h"

#include <algorithm>
#include <cstring>

namespace brasq::cli {

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}

PathListReader::PathListReader(ByteReader& input, std::size_t longestLine)
    : input_(input), longestLine_(longestLine), buffer_(kBufferSize) {}

bool PathListReader::Refill() {
  if (ended_) return false;
  const ReadResult got = input_.Read(buffer_);
  if (got.error || got.count == 0) {
    ended_ = true;
    error_ = got.error;
    return false;
  }
  begin_ = 0;
  end_ = std::min(got.count, buffer_.size());
  return true;
}

// Lists written on Windows end their lines with CR LF; one CR more than the
// longest line is therefore kept until the line's end shows whether it is a CR.
std::optional<ListLine> PathListReader::LineEnded() {
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  if (line_.empty()) return std::nullopt;
  if (line_.size() > longestLine_) {
    line_.resize(longestLine_);
    return ListLine{line_, true};
  }
  return ListLine{line_, false};
}

std::optional<ListLine> PathListReader::Next() {
  line_.clear();
  for (;;) {
    if (begin_ == end_ && !Refill()) {
      // The input's end finishes a last line without a newline; a failed read
      // leaves its line unfinished.
      if (error_ || passingOver_) return std::nullopt;
      return LineEnded();
    }
    const char* const start = buffer_.data() + begin_;
    const std::size_t available = end_ - begin_;
    const auto* newline = static_cast<const char*>(std::memchr(start, '\n', available));
    const std::size_t length = newline ? static_cast<std::size_t>(newline - start) : available;
    begin_ += length + (newline ? 1 : 0);

    if (passingOver_) {
      if (newline) passingOver_ = false;
      continue;
    }
    const std::size_t keep = std::min(length, longestLine_ + 2 - line_.size());
    line_.append(start, keep);
    if (line_.size() > longestLine_ + 1) {
      // Too long whatever its end: hand it out now and pass over the rest.
      passingOver_ = !newline;
      line_.resize(longestLine_);
      return ListLine{line_, true};
    }
    if (newline) {
      if (std::optional<ListLine> line = LineEnded()) return line;
      line_.clear();
    }
  }
}

bool PathListReader::NeedsRead() const {
  return !ended_ && std::memchr(buffer_.data() + begin_, '\n', end_ - begin_) == nullptr;
}

}  // namespace brasq::cli
