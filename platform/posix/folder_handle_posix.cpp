#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>

#include "platform/folder_handle.h"

namespace brasq {
namespace {

std::error_code SystemError(int number) { return {number, std::generic_category()}; }

// The descriptor of the folder `name` inside `folder`, or -1 with errno set.
int OpenFolderAt(int folder, const PathText& name, int flags) {
  if (HoldsNul(name)) {
    errno = EINVAL;
    return -1;
  }
  return ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
}

// What a listing's entry type says for sure: nothing for a link, whose kind is
// where it leads, nor where the file system gives no type.
std::optional<EntryKind> ListedKind(unsigned char type) {
  switch (type) {
    case DT_DIR: return EntryKind::Folder;
    case DT_REG: return EntryKind::File;
    case DT_FIFO:
    case DT_CHR:
    case DT_BLK:
    case DT_SOCK: return EntryKind::Special;
    default: return std::nullopt;
  }
}

}  // namespace

FolderHandle::~FolderHandle() { ::close(fd_); }

std::shared_ptr<const FolderHandle> FolderHandle::Held(int fd, std::error_code& error) {
  error.clear();
  if (fd < 0) {
    error = SystemError(errno);
    return nullptr;
  }
  return std::shared_ptr<const FolderHandle>(new FolderHandle(fd));
}

std::shared_ptr<const FolderHandle> FolderHandle::Open(const PathText& path, std::error_code& error) {
  return Held(OpenFolderAt(AT_FDCWD, path, 0), error);
}

std::shared_ptr<const FolderHandle> FolderHandle::OpenInside(const PathText& name, std::error_code& error) const {
  // O_NOFOLLOW: a link put in the folder's place since it was looked at is
  // refused, so a walk never leaves its tree.
  return Held(OpenFolderAt(fd_, name, O_NOFOLLOW), error);
}

std::error_code FolderHandle::ReadNames(std::vector<PathText>& names) const {
  // The stream takes over the descriptor it reads, so it gets a copy: this one
  // stays open for what is opened inside the folder.
  const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return SystemError(errno);
  DIR* stream = ::fdopendir(copy);
  if (!stream) {
    const int error = errno;
    ::close(copy);
    return SystemError(error);
  }
  // The copy shares the reading position of any earlier reading.
  ::rewinddir(stream);
  std::error_code error;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(stream);
    if (!entry) {
      if (errno != 0) error = SystemError(errno);
      break;
    }
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
    if (const std::optional<EntryKind> kind = ListedKind(entry->d_type)) listed_.insert_or_assign(names.back(), *kind);
  }
  ::closedir(stream);
  return error;
}

bool FolderHandle::ListedAsRegularFile(const PathText& name) const {
  const auto listed = listed_.find(name);
  return listed != listed_.end() && listed->second == EntryKind::File;
}

EntryKind FolderHandle::KindOf(const PathText& name) const {
  if (const auto listed = listed_.find(name); listed != listed_.end()) return listed->second;
  struct stat info {};
  if (HoldsNul(name) || ::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::File;
  if (S_ISDIR(info.st_mode)) return EntryKind::Folder;
  if (S_ISLNK(info.st_mode)) {
    const bool leadsToFolder = ::fstatat(fd_, name.c_str(), &info, 0) == 0 && S_ISDIR(info.st_mode);
    return leadsToFolder ? EntryKind::LinkToFolder : EntryKind::File;
  }
  return S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Special;
}

}  // namespace brasq
