#pragma once
// One folder of the file system held open, so that what lies inside it is
// reached through it rather than by a path from the root or the working
// folder: on POSIX a folder any depth down opens, and its files open, however
// far its full path runs past the longest path the system accepts. On Windows
// the folder is reached by its path. Nothing here can create or change a file.
#include <memory>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/path_text.h"

namespace brasq {

// What an entry of a folder is, for a walk that never follows a link to a folder.
enum class EntryKind {
  Folder,        // a folder, not a link to one
  LinkToFolder,  // a symbolic link that leads to a folder
  Special,       // a pipe, socket or device, not a link to one
  File,          // anything else: a regular file, a link to anything but a folder, or an
                 // entry gone meanwhile, whose opening tells what it is
};

class FolderHandle {
 public:
  ~FolderHandle();
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;

  // Opens the folder at `path`, following a link to it; null, with `error`
  // set, when it cannot be opened.
  static std::shared_ptr<const FolderHandle> Open(const PathText& path, std::error_code& error);
  // Opens the folder `name` inside this one; a link in its place is refused.
  std::shared_ptr<const FolderHandle> OpenInside(const PathText& name, std::error_code& error) const;

  // Adds the names of the folder's entries, "." and ".." left out, in the
  // order the system gives them. On POSIX the handle also keeps what kind of
  // entry the listing said each one is, where the file system says (a folder
  // entry's type, as `find` uses it), so that KindOf and the opening of a
  // listed regular file need not look again. Not to be called while entries
  // are being looked at or opened through the handle on other threads.
  std::error_code ReadNames(std::vector<PathText>& names) const;
  // The listing's word where it had one, else the entry looked at itself.
  EntryKind KindOf(const PathText& name) const;
  // Whether the listing gave `name` as a regular file, not a link to one.
  bool ListedAsRegularFile(const PathText& name) const;

#ifdef _WIN32
  const PathText& Path() const { return path_; }
#else
  int Descriptor() const { return fd_; }
#endif

 private:
#ifdef _WIN32
  explicit FolderHandle(PathText path) : path_(std::move(path)) {}
  PathText path_;
#else
  explicit FolderHandle(int fd) : fd_(fd) {}
  // The handle of the descriptor an opening gave, or null with its error.
  static std::shared_ptr<const FolderHandle> Held(int fd, std::error_code& error);
  int fd_;  // owned
  // The kinds ReadNames' listing gave, by name: only those it knew for sure
  // (where a link leads the listing does not say, and some file systems give
  // no kind); File here is a regular file.
  mutable std::unordered_map<PathText, EntryKind> listed_;
#endif
};

}  // namespace brasq
