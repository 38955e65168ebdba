/*
 * Hands out name bytes from a list of chunks: each request is carved from the last chunk, and a
 * new chunk is added when that one runs short. Reset rewinds to the start of the first chunk.
 */
#include "analysis/name_arena.h"

#include <algorithm>
#include <utility>

namespace brasq {
namespace {

constexpr std::size_t kFirstChunkBytes = 64 * 1024;
constexpr std::size_t kLargestChunkBytes = 1024 * 1024;

}  // namespace

void NameArena::Reset() {
  if (chunks_.size() > 1) chunks_.resize(1);
  next_ = chunks_.empty() ? nullptr : chunks_[0].get();
  end_ = chunks_.empty() ? nullptr : next_ + chunks_[0].get_deleter().bytes;
}

void NameArena::NewChunk(std::size_t count) {
  // Chunks start at 64 KiB and each new one doubles the last, up to 1 MiB, so the fifth and later
  // are 1 MiB; a larger request sizes its chunk alone.
  const std::size_t grown =
      chunks_.empty() ? kFirstChunkBytes : std::min(2 * chunks_.back().get_deleter().bytes, kLargestChunkBytes);
  const std::size_t size = UsableBlockBytes(std::max(grown, count));
  Chunk chunk(static_cast<char*>(AllocateBlock(size)), ChunkSize{size});
  chunks_.push_back(std::move(chunk));
  next_ = chunks_.back().get();
  end_ = next_ + size;
}

std::size_t NameArena::CapacityBytes() const {
  std::size_t total = 0;
  for (const Chunk& chunk : chunks_) total += chunk.get_deleter().bytes;
  return total;
}

}  // namespace brasq
