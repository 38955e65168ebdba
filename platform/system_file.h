#pragma once
// One file of the file system opened for reading. The object is reusable: each
// Open closes what it held before, so a batch of loads keeps one object and
// makes no allocation for it. Nothing here can create or change a file.
#include <cstdint>

#include "platform/byte_source.h"
#include "platform/path_text.h"
#ifdef _WIN32
#include "platform/win32/scoped_handles.h"
#endif

namespace brasq {

class FolderHandle;

// Why an opening failed. `InvalidPath` and `NotRegularFile` are this program's
// own refusals; the others carry the system's error number.
enum class OpenError {
  None,
  InvalidPath,      // empty, or holding a character that would make it name another file
  PathTooLong,      // longer than the system accepts
  NotFound,         // no such file, or a folder on the way is missing
  AccessDenied,     // permission refused
  SharingViolation, // another process holds it open in a way that excludes us
  NotRegularFile,   // a folder, pipe, socket or device
  Other,            // any other system error
};

struct OpenStatus {
  OpenError error = OpenError::None;
  std::uint32_t systemCode = 0;  // errno or GetLastError(), when the system refused

  bool Opened() const { return error == OpenError::None; }
};

class SystemFile final : public ByteSource {
 public:
  SystemFile() = default;
  ~SystemFile() override { Close(); }
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;

  // Opens a regular file for reading. With `denyWrite`, other processes cannot
  // open it for writing while it stays open, and a file already open for
  // writing is refused (where the system offers that: Windows). Never blocks:
  // what is not a regular file is refused before it is opened, since opening
  // a FIFO or a device has effects of its own (a blocked writer goes on, a
  // tape rewinds), and checked again once open.
  OpenStatus Open(const PathText& path, bool denyWrite);
  // The same for the file `name` inside `folder`, reached through the folder
  // rather than by a path, so its full path may be longer than the system
  // accepts (on POSIX). A file the folder's listing gave as a regular file
  // (FolderHandle::ListedAsRegularFile) is opened without a look before, never
  // through a link, and checked once open as any other.
  OpenStatus OpenAt(const FolderHandle& folder, const PathText& name, bool denyWrite);
  // Closing a closed file does nothing.
  void Close();
  bool IsOpen() const;

  std::uint64_t Size() const override { return size_; }
  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override;
  bool Unchanged() const override;

 private:
#ifdef _WIN32
  ScopedHandle handle_;  // empty when closed
#else
  // Open and OpenAt: `name` inside the folder of descriptor `folder` (AT_FDCWD:
  // a path), which the folder's listing may have given as a regular file.
  OpenStatus OpenIn(int folder, const PathText& name, bool listedAsRegular);
  int fd_ = -1;
  // The time of last change at the opening.
  std::int64_t modifiedSeconds_ = 0;
  std::int64_t modifiedNanoseconds_ = 0;
#endif
  std::uint64_t size_ = 0;
};

}  // namespace brasq
