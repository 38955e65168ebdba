/*
 * Builds the bytes of a shell-style drop, a DROPFILES header followed by the wide paths, and
 * delivers them either as global memory of this process or as memory written into the target's
 * process. In both ways the block is released to the receiver only once delivery has happened or
 * been queued.
 */
#include "tests/win32/dropped_files.h"

#include <shlobj.h>

#include <cstring>

#include "tests/win32/remote_memory.h"

namespace brasq::testing {
namespace {

// The drop's bytes: the header, then the paths.
std::vector<char> DropBytes(const std::vector<std::wstring>& paths) {
  std::wstring list;
  // Each path ends with a NUL and one more NUL ends the list: {"a", "b"} gives "a\0b\0\0", and an
  // empty list gives a single NUL.
  for (const std::wstring& path : paths) list += path + L'\0';
  list += L'\0';
  DROPFILES header{};
  // pFiles is the offset of the paths from the block's start, which is exactly the header's size
  // since they follow it; fWide marks them as UTF-16.
  header.pFiles = sizeof header;
  header.fWide = TRUE;
  std::vector<char> bytes(sizeof header + list.size() * sizeof(wchar_t));
  std::memcpy(bytes.data(), &header, sizeof header);
  std::memcpy(bytes.data() + sizeof header, list.data(), list.size() * sizeof(wchar_t));
  return bytes;
}

}  // namespace

ScopedGlobal MakeDrop(const std::vector<std::wstring>& paths) {
  const std::vector<char> bytes = DropBytes(paths);
  ScopedGlobal memory(::GlobalAlloc(GMEM_MOVEABLE, bytes.size()));
  const LockedGlobal<char> data(memory.Get());
  std::memcpy(data.Get(), bytes.data(), bytes.size());
  return memory;
}

void SendDrop(HWND target, const std::vector<std::wstring>& paths) {
  // SendMessageW returns only after handling, and the handle is released so that the receiver's
  // finish frees it instead of this scope.
  ScopedGlobal drop = MakeDrop(paths);
  ::SendMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop.Release()), 0);
}

bool PostDrop(HWND target, const std::vector<std::wstring>& paths) {
  DWORD id = 0;
  ::GetWindowThreadProcessId(target, &id);
  const ScopedHandle process(::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, id));
  if (!process) return false;
  const std::vector<char> bytes = DropBytes(paths);
  RemoteMemory drop(process.Get(), bytes.size());
  if (!drop.Write(0, bytes.data(), bytes.size())) return false;
  // If the post fails, drop still owns the memory and its destructor frees it; it is released only
  // once the message is queued.
  if (!::PostMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(drop.At()), 0)) return false;
  drop.Release();
  return true;
}

}  // namespace brasq::testing
