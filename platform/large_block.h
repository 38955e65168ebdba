#pragma once
// Memory for the few large tables of a big load. Every fresh page costs a fault
// when first touched, and on a virtual machine each fault is slow: a table of
// megabytes touches hundreds of pages. Where the system offers huge pages, a
// large block is mapped so that one fault fills 2 MiB; small blocks come from
// the ordinary heap, which reuses them from load to load.
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace brasq {

// Requests of this size or more take large blocks.
inline constexpr std::size_t kLargeBlockBytes = 256 * 1024;

// At least `bytes` bytes, aligned for any type; throws std::bad_alloc.
void* AllocateBlock(std::size_t bytes);
// How many bytes a block asked for with `bytes` really holds (a large block
// fills its huge pages); asking for that many gives the same block.
std::size_t UsableBlockBytes(std::size_t bytes);
// Gives back a block of AllocateBlock, told the same `bytes`.
void FreeBlock(void* block, std::size_t bytes) noexcept;

// The allocator of the large tables' containers.
template <typename T>
struct BlockAllocator {
  using value_type = T;

  BlockAllocator() = default;
  template <typename U>
  BlockAllocator(const BlockAllocator<U>& /*other*/) noexcept {}  // NOLINT: allocators convert implicitly

  T* allocate(std::size_t count) {
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateBlock(count * sizeof(T)));
  }
  void deallocate(T* items, std::size_t count) noexcept { FreeBlock(items, count * sizeof(T)); }

  template <typename U>
  friend bool operator==(const BlockAllocator& /*a*/, const BlockAllocator<U>& /*b*/) noexcept {
    return true;
  }
};

template <typename T>
using BlockVector = std::vector<T, BlockAllocator<T>>;

}  // namespace brasq
