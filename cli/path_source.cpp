#include "cli/path_source.h"

#include "cli/path_utf8.h"

namespace brasq::cli {

std::optional<RunPath> PathSource::Fetch() {
  if (!operands_.empty()) {
    RunPath next{operands_.front()};
    operands_ = operands_.subspan(1);
    return next;
  }
  if (!list_) return std::nullopt;
  const std::optional<ListLine> line = list_->Next();
  if (!line) return std::nullopt;
  RunPath next{PathFromUtf8(line->text), line->tooLong};
  // On Windows a line short enough in bytes may still decode to too many units.
  if (next.path.size() > kLongestPath) {
    next.path.resize(kLongestPath);
    next.tooLong = true;
  }
  return next;
}

std::optional<RunPath> PathSource::Next() {
  if (ahead_.empty()) return Fetch();
  RunPath next = std::move(ahead_.front());
  ahead_.pop_front();
  return next;
}

bool PathSource::SeveralRemain() {
  while (ahead_.size() < 2) {
    std::optional<RunPath> next = Fetch();
    if (!next) break;
    ahead_.push_back(std::move(*next));
  }
  return ahead_.size() >= 2;
}

}  // namespace brasq::cli
