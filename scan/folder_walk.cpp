/*
 * Walks a folder tree depth first, keeping its own stack of Level entries instead of recursing;
 * each entry holds an open folder handle, the folder's sorted names and how long path_ and
 * relative_ were inside it. Start clears the state and enters the top folder, and it must come
 * before Next. Each Next call drops finished levels and cuts path_ and relative_ back to the
 * current level's lengths. It then checks the entry against the globs, and either descends into a
 * folder by pushing a level or returns a file. A folder that cannot be read comes back as an entry
 * with folderError set, and the walk then carries on with its parent's other names.
 */
#include "scan/folder_walk.h"

#include <algorithm>
#include <filesystem>

namespace brasq::scan {

namespace fs = std::filesystem;

LoadReason FolderUnreadable(std::error_code error) {
  return {ReasonCode::FolderUnreadable, "cannot read the folder: " + error.message()};
}

std::optional<WalkedEntry> FolderWalk::Start(const PathText& folder) {
  levels_.clear();
  path_ = folder;
  relative_.clear();
  std::error_code error;
  std::shared_ptr<const FolderHandle> opened = FolderHandle::Open(folder, error);
  return Enter(std::move(opened), error);
}

std::optional<WalkedEntry> FolderWalk::Enter(std::shared_ptr<const FolderHandle> folder, std::error_code error) {
  // The lengths recorded here already include this folder's name, since Start or Next set path_
  // and relative_ first. Next cuts back to them before each entry of this folder.
  Level level{std::move(folder), {}, 0, path_.size(), relative_.size()};
  if (!error) error = level.folder->ReadNames(level.names);
  if (error) {
    // No level is pushed on failure, so the next Next call goes on with the parent's remaining
    // names.
    WalkedEntry failed{path_, nullptr, {}, error};
    return failed;
  }
  std::sort(level.names.begin(), level.names.end());
  levels_.push_back(std::move(level));
  return std::nullopt;
}

std::optional<WalkedEntry> FolderWalk::Next() {
  while (!levels_.empty()) {
    Level& level = levels_.back();
    if (level.next == level.names.size()) {
      levels_.pop_back();
      continue;
    }
    path_.resize(level.pathLength);  // back from a folder inside this one
    relative_.resize(level.relativeLength);
    const PathText& name = level.names[level.next++];
    const EntryKind kind = level.folder->KindOf(name);
    // What the patterns see of the entry; nothing to spell out when there are none.
    std::string relative;
    // Links to folders and special entries skip the pattern check, because the switch below never
    // hands them out.
    if (!globs_.Empty() && (kind == EntryKind::Folder || kind == EntryKind::File)) {
      relative = relative_.empty() ? GlobbedPath(name) : relative_ + '/' + GlobbedPath(name);
      if (kind == EntryKind::Folder ? !globs_.EntersFolder(relative) : !globs_.TakesFile(relative)) continue;
    }
    PathText path = (fs::path(path_) / name).native();
    switch (kind) {
      case EntryKind::Folder: {
        std::error_code error;
        std::shared_ptr<const FolderHandle> inside = level.folder->OpenInside(name, error);
        // path_ and relative_ must point at the child before Enter, because Enter records their
        // lengths and reports path_ if the read fails.
        path_ = std::move(path);
        relative_ = std::move(relative);
        if (std::optional<WalkedEntry> failed = Enter(std::move(inside), error)) return failed;
        continue;
      }
      case EntryKind::File: {
        return WalkedEntry{std::move(path), level.folder, name, {}};
      }
      case EntryKind::LinkToFolder:
      case EntryKind::Special:  // a pipe, socket or device in the folder is no file of it to load
        continue;
    }
  }
  return std::nullopt;
}

}  // namespace brasq::scan
