#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/folder_handle.h"
#include "platform/system_file.h"

namespace brasq {
namespace {

bool IsUsablePath(const PathText& path) { return !path.empty() && !HoldsNul(path); }

OpenStatus Refused(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return {OpenError::NotFound, static_cast<std::uint32_t>(error)};
    case EACCES:
    case EPERM: return {OpenError::AccessDenied, static_cast<std::uint32_t>(error)};
    case ENAMETOOLONG: return {OpenError::PathTooLong, static_cast<std::uint32_t>(error)};
    case ETXTBSY: return {OpenError::SharingViolation, static_cast<std::uint32_t>(error)};
    default: return {OpenError::Other, static_cast<std::uint32_t>(error)};
  }
}

}  // namespace

// POSIX has no mandatory sharing modes, so `denyWrite` cannot be honoured here.
OpenStatus SystemFile::Open(const PathText& path, bool /*denyWrite*/) { return OpenIn(AT_FDCWD, path, false); }

OpenStatus SystemFile::OpenAt(const FolderHandle& folder, const PathText& name, bool /*denyWrite*/) {
  return OpenIn(folder.Descriptor(), name, folder.ListedAsRegularFile(name));
}

OpenStatus SystemFile::OpenIn(int folder, const PathText& path, bool listedAsRegular) {
  Close();
  if (!IsUsablePath(path)) return {OpenError::InvalidPath, 0};
  // Something else may take the path's place after it was looked at, before
  // the open: O_NONBLOCK and O_NOCTTY keep a FIFO or a terminal from blocking
  // or being taken, and the open file is checked again.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = -1;
  if (listedAsRegular) {
    // The folder's listing already said a regular file is there: looking again
    // would tell nothing more. O_NOFOLLOW refuses a link put in its place
    // since, which is then looked at as any path is.
    fd = ::openat(folder, path.c_str(), kFlags | O_NOFOLLOW);
    if (fd < 0 && errno != ELOOP) return Refused(errno);
  }
  struct stat info {};
  if (fd < 0) {
    if (::fstatat(folder, path.c_str(), &info, 0) != 0) return Refused(errno);
    if (!S_ISREG(info.st_mode)) return {OpenError::NotRegularFile, 0};
    fd = ::openat(folder, path.c_str(), kFlags);
    if (fd < 0) return Refused(errno);
  }
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return Refused(error);
  }
  if (!S_ISREG(info.st_mode) || info.st_size < 0) {
    ::close(fd);
    return {OpenError::NotRegularFile, 0};
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(info.st_size);
  modifiedSeconds_ = info.st_mtim.tv_sec;
  modifiedNanoseconds_ = info.st_mtim.tv_nsec;
  return {};
}

bool SystemFile::Unchanged() const {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return false;
  return static_cast<std::uint64_t>(info.st_size) == size_ && info.st_mtim.tv_sec == modifiedSeconds_ &&
         info.st_mtim.tv_nsec == modifiedNanoseconds_;
}

void SystemFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

bool SystemFile::IsOpen() const { return fd_ >= 0; }

std::int64_t SystemFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  for (;;) {
    const ssize_t got = ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

}  // namespace brasq
