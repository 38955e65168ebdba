#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace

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
  return std::make_unique<DescriptorReader>(STDIN_FILENO, /*owned=*/false);
}

std::unique_ptr<ByteWriter> StandardOutputWriter() {
  return std::make_unique<DescriptorWriter>(STDOUT_FILENO, /*owned=*/false);
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }
bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace brasq
