#pragma once
// Read-only, random-access view of the file under analysis. Offsets are 0-based
// and valid from 0 to kMaxOffset; bytes at or past the end of the file read as
// zero. Reads go through a small cache of file chunks, so a load costs only the
// chunks that validation and the walk touch.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "platform/path_text.h"

namespace brasq {

class ImageFile {
 public:
  static constexpr std::int64_t kMaxOffset = 2'147'483'646;
  static constexpr std::size_t kMaxCStringBytes = 32'766;

  ImageFile() = default;
  explicit ImageFile(std::unique_ptr<ByteSource> source);
  ImageFile(ImageFile&&) noexcept = default;
  ImageFile& operator=(ImageFile&&) noexcept = default;

  // Opens the path read-only; throws ImageReadError when it cannot be opened.
  static ImageFile Open(const PathText& path, bool denyWrite);

  static bool IsValidOffset(std::int64_t offset) { return offset >= 0 && offset <= kMaxOffset; }
  // Returns the offset, or throws ImageReadError when it is invalid.
  static std::int64_t RequireValid(std::int64_t offset);

  bool IsOpen() const { return source_ != nullptr; }
  std::int64_t Size() const;

  // Each read throws ImageReadError when its offset is invalid.
  std::uint8_t ReadU8(std::int64_t offset);
  std::uint16_t ReadU16(std::int64_t offset);
  std::uint32_t ReadU32(std::int64_t offset);
  std::int32_t ReadI32(std::int64_t offset);
  // The text of the zero-terminated string at `offset`, one character per byte;
  // throws ImageReadError when more than kMaxCStringBytes precede the zero.
  std::u16string ReadCString(std::int64_t offset);
  // The same string's raw bytes, and its length in bytes, under the same rules.
  std::string ReadCStringBytes(std::int64_t offset);
  std::size_t CStringLength(std::int64_t offset) { return ScanCString(offset, nullptr); }
  // Whether the bytes at `offset` are exactly `expected` (zeros past the end).
  bool BytesEqual(std::int64_t offset, std::string_view expected);

  // Releases the file; closing a closed file does nothing.
  void Close();

 private:
  static constexpr std::size_t kChunkBytes = 64 * 1024;
  static constexpr std::size_t kChunkSlots = 4;

  struct Chunk {
    std::int64_t start = -1;
    std::uint64_t lastUse = 0;
    std::vector<std::uint8_t> bytes;
  };

  std::uint8_t ByteAt(std::int64_t offset);
  // The cached chunk holding `offset`, which lies inside the file.
  const Chunk& ChunkAt(std::int64_t offset);
  // Appends the string's bytes to `out` (when given) and returns its length.
  std::size_t ScanCString(std::int64_t offset, std::string* out);

  std::unique_ptr<ByteSource> source_;
  std::int64_t size_ = 0;
  std::array<Chunk, kChunkSlots> chunks_;
  std::size_t recent_ = 0;
  std::uint64_t useClock_ = 0;
};

}  // namespace brasq
