#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_access.h"

namespace brasq {
namespace {

// A NUL inside the path would make the system name a different, shorter path.
bool IsUsablePath(const PathText& path) { return !path.empty() && path.find('\0') == PathText::npos; }

class PosixFile final : public ByteSource {
 public:
  PosixFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  std::uint64_t Size() const override { return size_; }

  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    for (;;) {
      const ssize_t got = ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset));
      if (got >= 0) return got;
      if (errno != EINTR) return -1;
    }
  }

 private:
  int fd_;
  std::uint64_t size_;
};

}  // namespace

// POSIX has no mandatory sharing modes, so `denyWrite` cannot be honoured here.
std::unique_ptr<ByteSource> OpenFileForReading(const PathText& path, bool /*denyWrite*/) {
  if (!IsUsablePath(path)) return nullptr;
  // O_NONBLOCK keeps a FIFO from blocking the open; only regular files are read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd, static_cast<std::uint64_t>(info.st_size));
}

std::optional<PathText> LookUpFileName(const PathText& path) {
  struct stat info {};
  if (!IsUsablePath(path) || ::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return std::nullopt;
  const auto slash = path.find_last_of('/');
  PathText name = slash == PathText::npos ? path : path.substr(slash + 1);
  if (name.empty()) return std::nullopt;
  return name;
}

}  // namespace brasq
