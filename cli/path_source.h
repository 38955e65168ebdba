#pragma once
// The paths of a run, handed out one at a time: the PATH operands first, then
// the lines of the path list, which is read only as far as the run has got, so
// a list of any length costs the memory of a line or two.
#include <memory>
#include <optional>
#include <span>
#include <system_error>

#include "cli/path_list_reader.h"
#include "cli/run_path.h"
#include "platform/folder_handle.h"
#include "platform/path_text.h"
#include "scan/path_globs.h"

namespace brasq::scan {
class FolderWalk;
}

namespace brasq::cli {


class PathSource {
 public:
  // `list` may be null (no path list); it and `globs` must outlive the
  // source. With `recursive`, a path that is a folder gives the files of its
  // walk. The operand "-" is the image of standard input, under
  // `standardInputName`. The patterns choose among the files walked and the
  // lines listed; an operand is always taken.
  PathSource(std::span<const PathText> operands, PathListReader* list, bool recursive, PathText standardInputName,
             const scan::PathGlobs& globs);
  ~PathSource();

  std::optional<RunPath> Next();
  // Whether the next path must be read from the list's input, which may wait.
  bool NextMayWait() const;
  // Why the path list could not be read to its end; empty while it could.
  std::error_code ListError() const { return list_ ? list_->Error() : std::error_code(); }

 private:
  // The next operand or list line; `listed` says which.
  std::optional<RunPath> FetchGiven(bool& listed);

  std::span<const PathText> operands_;
  PathListReader* list_;
  bool recursive_;
  PathText standardInputName_;
  const scan::PathGlobs& globs_;
  std::unique_ptr<scan::FolderWalk> walk_;
};

}  // namespace brasq::cli
