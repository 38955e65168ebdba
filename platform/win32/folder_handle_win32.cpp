/*
 * Folder handles here only remember a path. Opening never fails, a child is reached by joining its
 * name to the path, and listing and classifying are done through std::filesystem when asked.
 */
#include <filesystem>

#include "platform/folder_handle.h"

// Windows reaches a folder and its entries by their paths.
namespace brasq {

namespace fs = std::filesystem;

FolderHandle::~FolderHandle() = default;

std::shared_ptr<const FolderHandle> FolderHandle::Open(const PathText& path, std::error_code& error) {
  error.clear();
  return std::shared_ptr<const FolderHandle>(new FolderHandle(path));
}

std::shared_ptr<const FolderHandle> FolderHandle::OpenInside(const PathText& name, std::error_code& error) const {
  error.clear();
  return std::shared_ptr<const FolderHandle>(new FolderHandle((fs::path(path_) / name).native()));
}

std::error_code FolderHandle::ReadNames(std::vector<PathText>& names) const {
  std::error_code error;
  // Stops at the first error, whether from opening or from stepping on. Names read before it stay
  // appended to `names`, which is not cleared first.
  for (fs::directory_iterator entry(path_, error), end; !error && entry != end; entry.increment(error)) {
    names.push_back(entry->path().filename().native());
  }
  return error;
}

// The listing is not kept: a file is opened by its path, looked at first.
bool FolderHandle::ListedAsRegularFile(const PathText& /*name*/) const { return false; }

EntryKind FolderHandle::KindOf(const PathText& name) const {
  const fs::path path = fs::path(path_) / name;
  std::error_code error;
  // symlink_status does not follow a link, so a link is seen as a link. An entry that cannot be
  // read counts as a file.
  const fs::file_status entry = fs::symlink_status(path, error);
  if (error) return EntryKind::File;
  if (fs::is_directory(entry)) return EntryKind::Folder;
  if (fs::is_symlink(entry))
    return fs::is_directory(fs::status(path, error)) ? EntryKind::LinkToFolder : EntryKind::File;
  return fs::is_regular_file(entry) ? EntryKind::File : EntryKind::Special;
}

}  // namespace brasq
