#pragma once
// The files of a folder for a recursive scan (the command line's --recursive,
// Python's recursive=True): its regular files in the byte order of
// their names, depth first. A symbolic link to a folder is not followed (so a
// walk can never loop); a link to anything else is handed out like a file, and
// its load says what it is. Each folder on the way down is held open and what
// is inside it is reached through it, so a tree of any depth is walked even
// where its paths grow longer than the system accepts; the depth is bounded
// by the descriptors a process may hold, and a folder past that bound is one
// that cannot be read. Only the names of the folders on the way down are held,
// never a whole tree's. The run's --glob patterns choose which files are
// handed out and which folders are gone into, by their paths from the folder
// walked.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "analysis/load_result.h"
#include "platform/folder_handle.h"
#include "platform/path_text.h"
#include "scan/path_globs.h"

namespace brasq::scan {

// A file the walk found, or a folder on the way that could not be read.
struct WalkedEntry {
  PathText path;  // the folder walked joined with the names below it, with the system's separator
  // A file's folder, through which it opens (its full path may be longer than
  // the system accepts), and its name there.
  std::shared_ptr<const FolderHandle> folder;
  PathText name;
  std::error_code folderError;  // set for a folder that could not be read
};

// Why a folder of a walk gave no files: its record's reason.
LoadReason FolderUnreadable(std::error_code error);

class FolderWalk {
 public:
  // `globs` must outlive the walk.
  explicit FolderWalk(const PathGlobs& globs) : globs_(globs) {}

  // Begins a walk of `folder`; gives the folder's own error when it cannot be read.
  std::optional<WalkedEntry> Start(const PathText& folder);
  // The next file, or a folder on the way that could not be read (its
  // `folderError` set); nothing once the walk is over.
  std::optional<WalkedEntry> Next();

 private:
  struct Level {
    std::shared_ptr<const FolderHandle> folder;
    std::vector<PathText> names;  // sorted
    std::size_t next = 0;
    std::size_t pathLength = 0;      // of path_ while the walk is in this folder
    std::size_t relativeLength = 0;  // and of relative_
  };
  // Reads the folder at path_, opened as `folder` unless `error` says it could
  // not be; gives its error when it cannot be read.
  std::optional<WalkedEntry> Enter(std::shared_ptr<const FolderHandle> folder, std::error_code error);

  std::vector<Level> levels_;
  // The path of the folder being read, as shown: a folder's is its parent's
  // followed by its name, so it grows and shrinks as the walk goes down and up.
  PathText path_;
  // The same path from the folder walked, as the patterns see it: empty at its top.
  std::string relative_;
  const PathGlobs& globs_;
};

}  // namespace brasq::scan
