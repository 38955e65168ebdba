#include "platform/large_block.h"

#include <new>

// Sanitizer builds keep every block on the heap, where the checker watches its bounds.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#define BRASQ_HUGE_PAGE_BLOCKS 1
#include <sys/mman.h>
#endif

namespace brasq {

#ifdef BRASQ_HUGE_PAGE_BLOCKS
namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

std::uintptr_t RoundUp(std::uintptr_t value, std::size_t to) { return (value + to - 1) & ~(to - 1); }

std::size_t MappedBytes(std::size_t bytes) { return RoundUp(bytes, kHugePageBytes); }

}  // namespace

void* AllocateBlock(std::size_t bytes) {
  if (bytes < kLargeBlockBytes) return ::operator new(bytes);
  if (bytes > SIZE_MAX / 2) throw std::bad_alloc();
  const std::size_t size = MappedBytes(bytes);
  // Maps a huge page more than needed and cuts away what lies outside the
  // aligned span: only whole aligned 2 MiB spans can take huge pages.
  const std::size_t mapped = size + kHugePageBytes;
  void* const at = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(at);
  const std::uintptr_t aligned = RoundUp(start, kHugePageBytes);
  if (aligned > start) ::munmap(at, aligned - start);
  if (const std::uintptr_t tail = start + mapped - (aligned + size); tail > 0) {
    ::munmap(reinterpret_cast<void*>(aligned + size), tail);
  }
  // Only a hint: where the system refuses it, the pages come one at a time.
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

std::size_t UsableBlockBytes(std::size_t bytes) {
  return bytes < kLargeBlockBytes || bytes > SIZE_MAX / 2 ? bytes : MappedBytes(bytes);
}

void FreeBlock(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  if (bytes < kLargeBlockBytes) {
    ::operator delete(block);
    return;
  }
  ::munmap(block, MappedBytes(bytes));
}

#else

void* AllocateBlock(std::size_t bytes) { return ::operator new(bytes); }

std::size_t UsableBlockBytes(std::size_t bytes) { return bytes; }

void FreeBlock(void* block, std::size_t /*bytes*/) noexcept { ::operator delete(block); }

#endif

}  // namespace brasq
