// Through the C runtime's descriptors, which the program has put in binary
// mode: the runtime owns the handles, so nothing here closes one by hand.
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

#include "platform/byte_stream.h"
#include "platform/win32/scoped_handles.h"

namespace brasq {
namespace {

constexpr std::size_t kLargestCall = 1u << 30;  // the runtime counts in unsigned int

std::error_code LastError() { return {errno, std::generic_category()}; }

class DescriptorReader final : public ByteReader {
 public:
  DescriptorReader(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~DescriptorReader() override {
    if (owned_) ::_close(fd_);
  }
  DescriptorReader(const DescriptorReader&) = delete;
  DescriptorReader& operator=(const DescriptorReader&) = delete;

  // The runtime reports the writing end of a pipe going away as the end of input.
  ReadResult Read(std::span<char> buffer) override {
    const int got = ::_read(fd_, buffer.data(), static_cast<unsigned>(std::min(buffer.size(), kLargestCall)));
    if (got < 0) return {0, LastError()};
    return {static_cast<std::size_t>(got), {}};
  }

 private:
  int fd_;
  bool owned_;
};

class DescriptorWriter final : public ByteWriter {
 public:
  DescriptorWriter(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~DescriptorWriter() override {
    if (owned_) ::_close(fd_);
  }
  DescriptorWriter(const DescriptorWriter&) = delete;
  DescriptorWriter& operator=(const DescriptorWriter&) = delete;

  std::error_code Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const int put = ::_write(fd_, bytes.data(), static_cast<unsigned>(std::min(bytes.size(), kLargestCall)));
      if (put < 0) {
        // A pipe whose reader has closed fails with one of these system errors
        // (Windows says the pipe is being closed, Wine that it is not
        // connected), which the runtime does not map to EPIPE.
        if (_doserrno == ERROR_BROKEN_PIPE || _doserrno == ERROR_NO_DATA || _doserrno == ERROR_PIPE_NOT_CONNECTED) {
          return std::make_error_code(std::errc::broken_pipe);
        }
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
  ReplacingFileWriter(int fd, std::wstring temporary, std::wstring target)
      : fd_(fd), writer_(fd, /*owned=*/false), temporary_(std::move(temporary)), target_(std::move(target)) {}
  ~ReplacingFileWriter() override {
    Close();
    if (!committed_) ::DeleteFileW(temporary_.c_str());
  }

  std::error_code Write(std::string_view bytes) override { return writer_.Write(bytes); }
  std::error_code Commit() override {
    Close();
    if (!::MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      return {static_cast<int>(::GetLastError()), std::system_category()};
    }
    committed_ = true;
    return {};
  }

 private:
  void Close() {
    if (fd_ >= 0) ::_close(fd_);
    fd_ = -1;
  }

  int fd_;
  DescriptorWriter writer_;
  std::wstring temporary_;
  std::wstring target_;
  bool committed_ = false;
};

}  // namespace

std::unique_ptr<ReplacingWriter> CreateReplacingWriter(const PathText& path, std::error_code& error) {
  if (path.find(L'\0') != PathText::npos) {
    error = std::make_error_code(std::errc::invalid_argument);
    return nullptr;
  }
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  // A device (NUL, CON) has no attributes a file has; a folder fails to open below, as it always did.
  if (!exists && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
    auto writer = CreateByteWriter(path, error);
    return writer ? std::make_unique<InPlaceWriter>(std::move(writer)) : nullptr;
  }
  static std::atomic<unsigned> counter = 0;
  for (int attempt = 0;; ++attempt) {
    const std::wstring temporary =
        path + L".tmp-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
    const int fd =
        ::_wopen(temporary.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
      if (errno == EEXIST && attempt < 100) continue;
      error = LastError();
      return nullptr;
    }
    error.clear();
    return std::make_unique<ReplacingFileWriter>(fd, temporary, path);
  }
}

bool SameFile(const PathText& a, const PathText& b) {
  const auto identity = [](const PathText& path, BY_HANDLE_FILE_INFORMATION& info) {
    if (path.find(L'\0') != PathText::npos) return false;
    const ScopedHandle file(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file && ::GetFileInformationByHandle(file.Get(), &info);
  };
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  return identity(a, first) && identity(b, second) && first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

std::unique_ptr<ByteReader> OpenByteReader(const PathText& path, std::error_code& error) {
  if (path.find(L'\0') != PathText::npos) {
    error = std::make_error_code(std::errc::invalid_argument);
    return nullptr;
  }
  const int fd = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    error = LastError();
    return nullptr;
  }
  error.clear();
  return std::make_unique<DescriptorReader>(fd, /*owned=*/true);
}

std::unique_ptr<ByteWriter> CreateByteWriter(const PathText& path, std::error_code& error) {
  if (path.find(L'\0') != PathText::npos) {
    error = std::make_error_code(std::errc::invalid_argument);
    return nullptr;
  }
  const int fd = ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    error = LastError();
    return nullptr;
  }
  error.clear();
  return std::make_unique<DescriptorWriter>(fd, /*owned=*/true);
}

std::unique_ptr<ByteReader> StandardInputReader() { return std::make_unique<DescriptorReader>(0, /*owned=*/false); }

std::unique_ptr<ByteWriter> StandardOutputWriter() { return std::make_unique<DescriptorWriter>(1, /*owned=*/false); }

bool StandardErrorIsTerminal() { return _isatty(2) != 0; }
bool StandardOutputIsTerminal() { return _isatty(1) != 0; }

}  // namespace brasq
