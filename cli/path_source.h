#pragma once
// The paths of a run, handed out one at a time: the PATH operands first, then
// the lines of the path list, which is read only as far as the run has got, so
// a list of any length costs the memory of a line or two.
#include <deque>
#include <istream>
#include <optional>
#include <span>
#include <string>

#include "platform/path_text.h"

namespace brasq::cli {

class PathSource {
 public:
  // `list` may be null (no path list); it must outlive the source.
  PathSource(std::span<const PathText> operands, std::istream* list) : operands_(operands), list_(list) {}

  std::optional<PathText> Next();
  // Whether two or more paths remain; reads at most two list lines ahead.
  bool SeveralRemain();

 private:
  std::optional<PathText> Fetch();

  std::span<const PathText> operands_;
  std::istream* list_;
  std::string line_;
  std::deque<PathText> ahead_;
};

}  // namespace brasq::cli
