/*
 * Owns memory committed in a given process: the constructor allocates or throws, Write and Read
 * copy at offsets from At, and the destructor frees the memory unless Release handed it over.
 */
#include "tests/win32/remote_memory.h"

#include <stdexcept>
#include <utility>

namespace brasq::testing {

RemoteMemory::RemoteMemory(HANDLE process, std::size_t size)
    : process_(process), address_(::VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {
  if (!address_) throw std::runtime_error("no memory in the window's process");
}

RemoteMemory::~RemoteMemory() {
  // A size of 0 with MEM_RELEASE frees the whole region that VirtualAllocEx reserved.
  if (address_) ::VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
}

bool RemoteMemory::Write(std::size_t offset, const void* data, std::size_t size) const {
  return ::WriteProcessMemory(process_, At(offset), data, size, nullptr);
}

bool RemoteMemory::Read(std::size_t offset, void* data, std::size_t size) const {
  return ::ReadProcessMemory(process_, At(offset), data, size, nullptr);
}

std::wstring RemoteMemory::ReadText(std::size_t offset, std::size_t characters) const {
  std::wstring text(characters, L'\0');
  if (!Read(offset, text.data(), characters * sizeof(wchar_t))) return {};
  // Cut at the first zero, or kept whole if none lies within `characters`; a failed read returns
  // empty text, the same as an empty cell.
  return text.substr(0, text.find(L'\0'));
}

void* RemoteMemory::Release() { return std::exchange(address_, nullptr); }

}  // namespace brasq::testing
