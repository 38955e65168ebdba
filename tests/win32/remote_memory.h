#pragma once
// Memory inside another process (or this one), for the window messages that
// carry pointers: a list view or status bar fills a buffer in its own process.
#include <windows.h>

#include <cstddef>
#include <string>

namespace brasq::testing {

class RemoteMemory {
 public:
  // Throws when the memory cannot be had.
  RemoteMemory(HANDLE process, std::size_t size);
  ~RemoteMemory();
  RemoteMemory(const RemoteMemory&) = delete;
  RemoteMemory& operator=(const RemoteMemory&) = delete;

  // The address at `offset`, as the other process sees it.
  void* At(std::size_t offset = 0) const { return static_cast<char*>(address_) + offset; }
  bool Write(std::size_t offset, const void* data, std::size_t size) const;
  bool Read(std::size_t offset, void* data, std::size_t size) const;
  // The text at `offset`, at most `characters` long, up to its first zero.
  std::wstring ReadText(std::size_t offset, std::size_t characters) const;
  // Hands the memory over to the other process, which frees it (a drop's
  // receiver does, with DragFinish).
  void* Release();

 private:
  HANDLE process_;
  void* address_;
};

}  // namespace brasq::testing
