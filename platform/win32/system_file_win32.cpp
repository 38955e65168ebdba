#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/folder_handle.h"
#include "platform/path_utf8.h"
#include "platform/system_file.h"

namespace brasq {
namespace {

// A wildcard or a NUL would make the system name some other file.
bool IsUsablePath(const PathText& path) {
  return !path.empty() && path.find_first_of(std::wstring_view(L"*?\0", 3)) == PathText::npos;
}

OpenStatus Refused(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE: return {OpenError::NotFound, error};
    case ERROR_FILENAME_EXCED_RANGE: return {OpenError::PathTooLong, error};
    case ERROR_ACCESS_DENIED: return {OpenError::AccessDenied, error};
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return {OpenError::SharingViolation, error};
    default: return {OpenError::Other, error};
  }
}

wchar_t Upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool StartsWith(const PathText& path, std::wstring_view prefix) {
  if (path.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Upper(path[i] == L'/' ? L'\\' : path[i]) != prefix[i]) return false;
  }
  return true;
}

// Whether opening the path would reach a device or a pipe rather than a file:
// the device namespace (\\.\), or a reserved device name (CON, NUL, COM1, ...)
// as the last part, which the system takes for the device in any folder and
// with any extension. Opening such a thing has effects of its own (a pipe's
// server sees a client), so it is refused before it is opened. (A \\?\ path
// never gets here: its "?" is refused with the wildcards.)
bool NamesDevice(const PathText& path) {
  if (StartsWith(path, L"\\\\.\\")) return true;
  const auto separator = path.find_last_of(L"\\/:");
  std::wstring name = separator == PathText::npos ? path : path.substr(separator + 1);
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && (name.back() == L' ')) name.pop_back();
  for (wchar_t& c : name) c = Upper(c);
  static constexpr std::wstring_view kReserved[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const std::wstring_view reserved : kReserved) {
    if (name == reserved) return true;
  }
  return name.size() == 4 && (name.starts_with(L"COM") || name.starts_with(L"LPT")) && name[3] >= L'0' && name[3] <= L'9';
}

}  // namespace

OpenStatus SystemFile::Open(const PathText& path, bool denyWrite) {
  Close();
  if (!IsUsablePath(path)) return {OpenError::InvalidPath, 0};
  // No Windows path is longer than a counted system string holds; Wine answers
  // such a path with "path not found", Windows with "file name too long".
  if (path.size() > kLongestPath) return {OpenError::PathTooLong, ERROR_FILENAME_EXCED_RANGE};
  if (NamesDevice(path)) return {OpenError::NotRegularFile, 0};
  const DWORD share = denyWrite ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  ScopedHandle handle(
      ::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) {
    // A folder opened without backup semantics is refused as access denied.
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return {OpenError::NotRegularFile, 0};
    }
    return Refused(error);
  }
  LARGE_INTEGER size{};
  // Only files on disk: a pipe, console or device name is refused like a folder.
  if (::GetFileType(handle.Get()) != FILE_TYPE_DISK || !::GetFileSizeEx(handle.Get(), &size) || size.QuadPart < 0) {
    return {OpenError::NotRegularFile, 0};
  }
  handle_ = std::move(handle);
  size_ = static_cast<std::uint64_t>(size.QuadPart);
  return {};
}

OpenStatus SystemFile::OpenAt(const FolderHandle& folder, const PathText& name, bool denyWrite) {
  // An empty name is no file inside the folder: joined, it would name the folder itself.
  if (!IsUsablePath(name)) return {OpenError::InvalidPath, 0};
  return Open((std::filesystem::path(folder.Path()) / name).native(), denyWrite);
}

void SystemFile::Close() {
  handle_.Reset();
  size_ = 0;
}

bool SystemFile::IsOpen() const { return static_cast<bool>(handle_); }

// A file opened with writes denied keeps its size; one opened without may not.
bool SystemFile::Unchanged() const {
  LARGE_INTEGER size{};
  return handle_ && ::GetFileSizeEx(handle_.Get(), &size) && static_cast<std::uint64_t>(size.QuadPart) == size_;
}

std::int64_t SystemFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const DWORD want = buffer.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(buffer.size());
  if (!::ReadFile(handle_.Get(), buffer.data(), want, &got, &at)) {
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return got;
}

}  // namespace brasq
