#pragma once
// Storage for the name bytes of one load, in chunks that never move, so a view
// handed out stays valid until the next load however many names follow. Chunks
// grow from small to 1 MiB, a large one to all its block holds: a small image
// costs one small chunk, a huge table wastes at most the tail of each large
// chunk that a name did not fit into.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/large_block.h"

namespace brasq {

class NameArena {
 public:
  // Forgets every name; keeps only the first chunk for the next load, so a
  // huge load gives its memory back.
  void Reset();
  // `count` contiguous bytes that stay put until Reset.
  char* Allocate(std::size_t count) {
    if (static_cast<std::size_t>(end_ - next_) < count) NewChunk(count);
    char* at = next_;
    next_ += count;
    return at;
  }
  // The bytes the chunks hold, used or not.
  std::size_t CapacityBytes() const;

 private:
  // A chunk's deleter knows its size, which giving the block back needs.
  struct ChunkSize {
    std::size_t bytes = 0;
    void operator()(char* chunk) const noexcept { FreeBlock(chunk, bytes); }
  };
  using Chunk = std::unique_ptr<char[], ChunkSize>;

  void NewChunk(std::size_t count);

  std::vector<Chunk> chunks_;
  char* next_ = nullptr;  // the free bytes of the last chunk
  char* end_ = nullptr;
};

}  // namespace brasq
