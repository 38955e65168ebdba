#pragma once
// The paths of a run, handed out one at a time: the PATH operands first, then
// the lines of the path list, which is read only as far as the run has got, so
// a list of any length costs the memory of a line or two.
#include <memory>
#include <optional>
#include <span>
#include <system_error>

#include "cli/path_list_reader.h"
#include "platform/folder_handle.h"
#include "platform/path_text.h"

namespace brasq::cli {

class FolderWalk;

// One path of the run. A list line too long to be a path the system accepts is
// never opened: its first part is kept, for its record. A folder of a
// --recursive walk that could not be read comes with its error; a file the walk
// found comes with its folder, through which it is opened, since its full path
// may be longer than the system accepts.
struct RunPath {
  explicit RunPath(PathText given, bool cutShort = false) : path(std::move(given)), tooLong(cutShort) {}

  PathText path;
  bool tooLong = false;
  std::error_code folderError;
  bool standardInput = false;                  // the operand "-": one image read from standard input
  std::shared_ptr<const FolderHandle> folder;  // with a walk's file: the folder holding it
  PathText name;                               // and its name there
};

class PathSource {
 public:
  // `list` may be null (no path list); it must outlive the source. With
  // `recursive`, a path that is a folder gives the files of its walk.
  PathSource(std::span<const PathText> operands, PathListReader* list, bool recursive = false);
  ~PathSource();

  std::optional<RunPath> Next();
  // Whether another path remains; reads at most one list line ahead.
  bool HasMore();
  // Whether the next path must be read from the list's input, which may wait.
  bool NextMayWait() const;
  // Why the path list could not be read to its end; empty while it could.
  std::error_code ListError() const { return list_ ? list_->Error() : std::error_code(); }

 private:
  std::optional<RunPath> Fetch();
  std::optional<RunPath> FetchGiven();

  std::span<const PathText> operands_;
  PathListReader* list_;
  bool recursive_;
  std::unique_ptr<FolderWalk> walk_;
  std::optional<RunPath> ahead_;  // read ahead by HasMore
};

}  // namespace brasq::cli
