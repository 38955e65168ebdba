#pragma once
// One path of a run, as the path source hands it to a loader.
#include <memory>
#include <system_error>

#include "platform/folder_handle.h"
#include "platform/path_text.h"

namespace brasq::cli {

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
  bool standardInput = false;                  // the operand "-": one image read from standard input, `path` its name
  std::shared_ptr<const FolderHandle> folder;  // with a walk's file: the folder holding it
  PathText name;                               // and its name there
};

}  // namespace brasq::cli
