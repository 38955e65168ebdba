/*
 * Wraps POSIX descriptors as byte readers and writers that retry interrupted calls, and builds a
 * writer that replaces a file by writing a new one beside it and renaming it over the target on
 * Commit. Owned descriptors are closed with their object; standard input and output are borrowed
 * and left open. A replacing writer destroyed before Commit removes its new file, so the target
 * stays as it was. Anything that is not a regular file is written in place instead.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/byte_stream.h"

namespace brasq {
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

class DescriptorReader final : public ByteReader {
 public:
  DescriptorReader(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~DescriptorReader() override {
    if (owned_) ::close(fd_);
  }
  DescriptorReader(const DescriptorReader&) = delete;
  DescriptorReader& operator=(const DescriptorReader&) = delete;

  // Returns the count read, zero at the end of input, or an error; a call cut short by a signal is
  // made again rather than reported.
  ReadResult Read(std::span<char> buffer) override {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
      if (got >= 0) return {static_cast<std::size_t>(got), {}};
      if (errno != EINTR) return {0, LastError()};
    }
  }

 private:
  int fd_;
  bool owned_;
};

class DescriptorWriter final : public ByteWriter {
 public:
  DescriptorWriter(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~DescriptorWriter() override {
    if (owned_) ::close(fd_);
  }
  DescriptorWriter(const DescriptorWriter&) = delete;
  DescriptorWriter& operator=(const DescriptorWriter&) = delete;

  // EPIPE arrives only where SIGPIPE is ignored; otherwise the signal ends the
  // process at the write, as it ends any Unix tool.
  std::error_code Write(std::string_view bytes) override {
    // write may take fewer bytes than asked, so the loop sends the rest until none is left and a
    // caller never sees a partial write.
    while (!bytes.empty()) {
      const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
      if (put < 0) {
        if (errno == EINTR) continue;
        return LastError();
      }
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return {};
  }

 private:
  int fd_;
  bool owned_;
};

// Writes to a new file, named after the path it replaces at Commit.
class ReplacingFileWriter final : public ReplacingWriter {
 public:
  ReplacingFileWriter(int fd, std::string temporary, std::string target)
      : writer_(fd, /*owned=*/true), temporary_(std::move(temporary)), target_(std::move(target)) {}
  ~ReplacingFileWriter() override {
    // The new file is unlinked unless it was renamed, so an abandoned write leaves the target
    // untouched.
    if (!committed_) ::unlink(temporary_.c_str());
  }

  std::error_code Write(std::string_view bytes) override { return writer_.Write(bytes); }
  std::error_code Commit() override {
    // rename puts the new file in the target's place in one step: a reader sees the old file or
    // the new one, never half of either.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return LastError();
    committed_ = true;
    return {};
  }

 private:
  DescriptorWriter writer_;
  std::string temporary_;
  std::string target_;
  bool committed_ = false;
};

}  // namespace

std::unique_ptr<ReplacingWriter> CreateReplacingWriter(const PathText& path, std::error_code& error) {
  if (path.find('\0') != PathText::npos) {
    error = std::make_error_code(std::errc::invalid_argument);
    return nullptr;
  }
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  // A device, FIFO or other non-regular file cannot be replaced by renaming, so it is truncated
  // and written where it is.
  if (exists && !S_ISREG(existing.st_mode)) {
    auto writer = CreateByteWriter(path, error);
    return writer ? std::make_unique<InPlaceWriter>(std::move(writer)) : nullptr;
  }
  // A link is followed to the file it names, which is what is replaced.
  std::string target = path;
  if (exists) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
      error = LastError();
      return nullptr;
    }
    target = resolved;
  }
  // A name no other file has: made with O_EXCL, so the system's file mode
  // mask applies as to any file created.
  static std::atomic<unsigned> counter = 0;
  for (int attempt = 0;; ++attempt) {
    // The temporary sits beside the target, so the rename stays inside one folder; the process id
    // and counter keep writers apart, and up to 100 name collisions are tried past.
    const std::string temporary = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd;
    do {
      fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (errno == EEXIST && attempt < 100) continue;
      error = LastError();
      return nullptr;
    }
    // The new file takes the permission bits of the one it replaces.
    if (exists) ::fchmod(fd, existing.st_mode & 07777);
    error.clear();
    return std::make_unique<ReplacingFileWriter>(fd, temporary, std::move(target));
  }
}

bool SameFile(const PathText& a, const PathText& b) {
  struct stat first {};
  struct stat second {};
  if (a.find('\0') != PathText::npos || b.find('\0') != PathText::npos) return false;
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  // Device and inode number together name one file, so two paths or links to it compare equal; any
  // failed stat answers false.
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Blocking, unlike the analysis's openings: a list may well be a FIFO or a
// process substitution, which is read as it is written.
std::unique_ptr<ByteReader> OpenByteReader(const PathText& path, std::error_code& error) {
  if (path.find('\0') != PathText::npos) {
    error = std::make_error_code(std::errc::invalid_argument);
    return nullptr;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = LastError();
    return nullptr;
  }
  error.clear();
  return std::make_unique<DescriptorReader>(fd, /*owned=*/true);
}

std::unique_ptr<ByteWriter> CreateByteWriter(const PathText& path, std::error_code& error) {
  if (path.find('\0') != PathText::npos) {
    error = std::make_error_code(std::errc::invalid_argument);
    return nullptr;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = LastError();
    return nullptr;
  }
  error.clear();
  return std::make_unique<DescriptorWriter>(fd, /*owned=*/true);
}

std::unique_ptr<ByteReader> StandardInputReader() {
  // Borrowed: the reader never closes standard input.
  return std::make_unique<DescriptorReader>(STDIN_FILENO, /*owned=*/false);
}

std::unique_ptr<ByteWriter> StandardOutputWriter() {
  return std::make_unique<DescriptorWriter>(STDOUT_FILENO, /*owned=*/false);
}

// isatty gives 1 only for a terminal; any other answer counts as not one.
bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }
bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace brasq
