#pragma once
// The files of a folder for --recursive: its regular files in the byte order of
// their names, depth first. A symbolic link to a folder is not followed (so a
// walk can never loop); a link to anything else is handed out like a file, and
// its load says what it is. Only the names of the folders on the way down are
// held, never a whole tree's.
#include <cstddef>
#include <optional>
#include <vector>

#include "cli/path_source.h"
#include "platform/path_text.h"

namespace brasq::cli {

class FolderWalk {
 public:
  // Begins a walk of `folder`; gives the folder's own error when it cannot be read.
  std::optional<RunPath> Start(const PathText& folder);
  // The next file, or a folder on the way that could not be read (its
  // `folderError` set); nothing once the walk is over.
  std::optional<RunPath> Next();

 private:
  struct Level {
    PathText folder;
    std::vector<PathText> names;  // sorted
    std::size_t next = 0;
  };
  std::optional<RunPath> Enter(const PathText& folder);

  std::vector<Level> levels_;
};

}  // namespace brasq::cli
