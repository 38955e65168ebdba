#pragma once
// The bytes of an opened file, read at absolute positions. The real file and an
// in-memory image both satisfy it, so tests and the fuzz target drive the same
// reader as the program.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace brasq {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Length in bytes, fixed when the source was opened.
  virtual std::uint64_t Size() const = 0;
  // Copies up to buffer.size() bytes from `offset` (which lies below Size()).
  // Returns the number of bytes copied, or -1 when the system read failed.
  virtual std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) = 0;
};

class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override;

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace brasq
