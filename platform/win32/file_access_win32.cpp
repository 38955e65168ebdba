#include <windows.h>

#include "platform/file_access.h"

namespace brasq {
namespace {

class Win32File final : public ByteSource {
 public:
  Win32File(HANDLE handle, std::uint64_t size) : handle_(handle), size_(size) {}
  ~Win32File() override { ::CloseHandle(handle_); }
  Win32File(const Win32File&) = delete;
  Win32File& operator=(const Win32File&) = delete;

  std::uint64_t Size() const override { return size_; }

  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD want = buffer.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(buffer.size());
    if (!::ReadFile(handle_, buffer.data(), want, &got, &at)) {
      return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    }
    return got;
  }

 private:
  HANDLE handle_;
  std::uint64_t size_;
};

// A wildcard would make the lookup match some other file of the folder, and a NUL
// would make the system name a different, shorter path.
bool IsUsablePath(const PathText& path) {
  return !path.empty() && path.find_first_of(std::wstring_view(L"*?\0", 3)) == PathText::npos;
}

}  // namespace

std::unique_ptr<ByteSource> OpenFileForReading(const PathText& path, bool denyWrite) {
  if (!IsUsablePath(path)) return nullptr;
  const DWORD share = denyWrite ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE handle =
      ::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER size{};
  // Only files on disk: a pipe, console or device name is refused like a missing file.
  if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileSizeEx(handle, &size) || size.QuadPart < 0) {
    ::CloseHandle(handle);
    return nullptr;
  }
  return std::make_unique<Win32File>(handle, static_cast<std::uint64_t>(size.QuadPart));
}

std::optional<PathText> LookUpFileName(const PathText& path) {
  if (!IsUsablePath(path)) return std::nullopt;
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  ::FindClose(search);
  if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
  return PathText(found.cFileName);
}

}  // namespace brasq
