#include "cli/path_source.h"

#include "cli/path_utf8.h"

namespace brasq::cli {

std::optional<PathText> PathSource::Fetch() {
  if (!operands_.empty()) {
    PathText path = operands_.front();
    operands_ = operands_.subspan(1);
    return path;
  }
  while (list_ && std::getline(*list_, line_)) {
    // Lists written on Windows end their lines with CR LF.
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    if (!line_.empty()) return PathFromUtf8(line_);
  }
  return std::nullopt;
}

std::optional<PathText> PathSource::Next() {
  if (ahead_.empty()) return Fetch();
  PathText path = std::move(ahead_.front());
  ahead_.pop_front();
  return path;
}

bool PathSource::SeveralRemain() {
  while (ahead_.size() < 2) {
    std::optional<PathText> path = Fetch();
    if (!path) break;
    ahead_.push_back(std::move(*path));
  }
  return ahead_.size() >= 2;
}

}  // namespace brasq::cli
