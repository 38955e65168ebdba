#pragma once
// The bytes of an opened file, read at absolute positions: the real file, or a
// test's source that fails or trickles.
#include <cstddef>
#include <cstdint>
#include <span>

namespace brasq {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Length in bytes, fixed when the source was opened.
  virtual std::uint64_t Size() const = 0;
  // Copies up to buffer.size() bytes from `offset` (at most Size(): there, a
  // file that has not grown gives none). Returns the number of bytes copied,
  // or -1 when the system read failed.
  virtual std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) = 0;
  // Whether the file is still as it was when opened: its size and its time of
  // last change the same. What cannot change (bytes in memory) always is.
  virtual bool Unchanged() const { return true; }
};

}  // namespace brasq
