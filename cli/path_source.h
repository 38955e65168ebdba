#pragma once
// The paths of a run, handed out one at a time: the PATH operands first, then
// the lines of the path list, which is read only as far as the run has got, so
// a list of any length costs the memory of a line or two.
#include <deque>
#include <optional>
#include <span>
#include <system_error>

#include "cli/path_list_reader.h"
#include "platform/path_text.h"

namespace brasq::cli {

// One path of the run. A list line too long to be a path the system accepts is
// never opened: its first part is kept, for its record.
struct RunPath {
  PathText path;
  bool tooLong = false;
};

class PathSource {
 public:
  // `list` may be null (no path list); it must outlive the source.
  PathSource(std::span<const PathText> operands, PathListReader* list) : operands_(operands), list_(list) {}

  std::optional<RunPath> Next();
  // Whether two or more paths remain; reads at most two list lines ahead.
  bool SeveralRemain();
  // Why the path list could not be read to its end; empty while it could.
  std::error_code ListError() const { return list_ ? list_->Error() : std::error_code(); }

 private:
  std::optional<RunPath> Fetch();

  std::span<const PathText> operands_;
  PathListReader* list_;
  std::deque<RunPath> ahead_;
};

}  // namespace brasq::cli
