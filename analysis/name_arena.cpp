#include "analysis/name_arena.h"

#include <algorithm>

namespace brasq {
namespace {

constexpr std::size_t kFirstChunkBytes = 64 * 1024;
constexpr std::size_t kLargestChunkBytes = 1024 * 1024;

}  // namespace

void NameArena::Reset() {
  if (chunks_.size() > 1) chunks_.resize(1);
  next_ = chunks_.empty() ? nullptr : chunks_[0].bytes.get();
  end_ = chunks_.empty() ? nullptr : next_ + chunks_[0].size;
}

void NameArena::NewChunk(std::size_t count) {
  const std::size_t grown = chunks_.empty() ? kFirstChunkBytes : std::min(2 * chunks_.back().size, kLargestChunkBytes);
  const std::size_t size = std::max(grown, count);
  chunks_.push_back({std::make_unique_for_overwrite<char[]>(size), size});
  next_ = chunks_.back().bytes.get();
  end_ = next_ + size;
}

std::size_t NameArena::CapacityBytes() const {
  std::size_t total = 0;
  for (const Chunk& chunk : chunks_) total += chunk.size;
  return total;
}

}  // namespace brasq
