/*
 * Walks a folder depth first over a stack of levels, each holding one folder's sorted entry names
 * and the index of the next; Next pops finished levels, enters each subfolder it meets and hands
 * out the rest.
 */
#include "cli/folder_walk.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace brasq::cli {

namespace fs = std::filesystem;

std::optional<RunPath> FolderWalk::Start(const PathText& folder) {
  levels_.clear();
  return Enter(folder);
}

std::optional<RunPath> FolderWalk::Enter(const PathText& folder) {
  Level level{folder, {}, 0};
  std::error_code error;
  // The error_code forms throw nothing: a failure opening or stepping the listing ends the loop
  // with `error` set.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    level.names.push_back(entry->path().filename().native());
  }
  if (error) {
    RunPath failed(folder);
    failed.folderError = error;
    return failed;
  }
  std::sort(level.names.begin(), level.names.end());
  levels_.push_back(std::move(level));
  return std::nullopt;
}

std::optional<RunPath> FolderWalk::Next() {
  while (!levels_.empty()) {
    Level& level = levels_.back();
    if (level.next == level.names.size()) {
      levels_.pop_back();
      continue;
    }
    // `next` moves on first, so the parent resumes after this name once a child's level is popped.
    PathText path = (fs::path(level.folder) / level.names[level.next++]).native();
    std::error_code error;
    const fs::file_status entry = fs::symlink_status(path, error);
    if (error) return RunPath(std::move(path));  // gone meanwhile: its load tells
    if (fs::is_directory(entry)) {
      if (std::optional<RunPath> failed = Enter(path)) return failed;
      continue;
    }
    if (fs::is_symlink(entry)) {
      // A link to a folder is skipped; a dangling link's status is no folder, so it is handed out.
      if (fs::is_directory(fs::status(path, error))) continue;
      return RunPath(std::move(path));
    }
    if (fs::is_regular_file(entry)) return RunPath(std::move(path));
    // A pipe, socket or device in the folder is no file of it to load.
  }
  return std::nullopt;
}

}  // namespace brasq::cli
