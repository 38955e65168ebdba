/*
 * Reads from bytes in memory: copies as many as fit from the offset, and none at or past the end.
 */
#include "platform/byte_source.h"

#include <algorithm>
#include <cstring>

namespace brasq {

std::int64_t MemoryByteSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  if (offset >= bytes_.size()) return 0;
  const std::size_t count = std::min<std::uint64_t>(buffer.size(), bytes_.size() - offset);
  std::memcpy(buffer.data(), bytes_.data() + offset, count);
  return static_cast<std::int64_t>(count);
}

}  // namespace brasq
