/*
 * Reads little-endian integers and zero-terminated strings from a ByteSource by offset, clamping
 * the size once at construction. Every read checks its offset, then gets bytes through ByteAt or
 * ScanCString. Those take the bytes from one of four 64 KiB chunks that ChunkAt holds and refills
 * least recently used first. Close drops the source and every chunk, so reads after it throw until
 * a new ImageFile is assigned.
 */
#include "analysis/image_file.h"

#include <algorithm>
#include <cstring>

#include "analysis/image_read_error.h"
#include "analysis/text.h"
#include "platform/file_access.h"

namespace brasq {

ImageFile::ImageFile(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {
  if (source_) {
    // Offsets never exceed kMaxOffset plus a few bytes, so a larger size changes nothing.
    size_ = static_cast<std::int64_t>(std::min<std::uint64_t>(source_->Size(), INT64_MAX / 2));
  }
}

ImageFile ImageFile::Open(const PathText& path, bool denyWrite) {
  auto source = OpenFileForReading(path, denyWrite);
  if (!source) throw ImageReadError("the file cannot be opened for reading");
  return ImageFile(std::move(source));
}

std::int64_t ImageFile::Size() const { return size_; }

// After Close every byte read throws, since ByteAt checks the source before the size.
void ImageFile::Close() {
  source_.reset();
  size_ = 0;
  chunks_ = {};
}

std::int64_t ImageFile::RequireValid(std::int64_t offset) {
  if (!IsValidOffset(offset)) throw ImageReadError("invalid file offset");
  return offset;
}

const ImageFile::Chunk& ImageFile::ChunkAt(std::int64_t offset) {
  // Offset 70000 lies in the chunk starting at 65536, since 70000 % 65536 is 4464.
  const std::int64_t start = offset - offset % static_cast<std::int64_t>(kChunkBytes);
  if (chunks_[recent_].start == start) return chunks_[recent_];
  std::size_t slot = 0;
  for (std::size_t i = 0; i < kChunkSlots; ++i) {
    if (chunks_[i].start == start) {
      recent_ = i;
      chunks_[i].lastUse = ++useClock_;
      return chunks_[i];
    }
    // Unused slots keep lastUse 0, so they are filled before any loaded chunk is evicted.
    if (chunks_[i].lastUse < chunks_[slot].lastUse) slot = i;
  }
  Chunk& chunk = chunks_[slot];
  // The last chunk is shorter: in a 100000-byte file, the chunk at 65536 wants 34464 bytes.
  const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(kChunkBytes, size_ - start));
  chunk.bytes.resize(want);
  std::size_t have = 0;
  while (have < want) {
    const std::int64_t got =
        source_->ReadAt(static_cast<std::uint64_t>(start) + have, std::span(chunk.bytes).subspan(have));
    if (got < 0) {
      // Marking the slot empty keeps a half-filled chunk from being found by a later lookup.
      chunk.start = -1;
      throw ImageReadError("the file could not be read");
    }
    if (got == 0) break;  // the file shrank under us: the rest reads as zeros
    have += static_cast<std::size_t>(got);
  }
  // Bytes the source no longer returns read as zero, the same as bytes past the end.
  std::fill(chunk.bytes.begin() + static_cast<std::ptrdiff_t>(have), chunk.bytes.end(), 0);
  chunk.start = start;
  chunk.lastUse = ++useClock_;
  recent_ = slot;
  return chunk;
}

std::uint8_t ImageFile::ByteAt(std::int64_t offset) {
  if (!source_) throw ImageReadError("the file is closed");
  if (offset >= size_) return 0;
  const Chunk& chunk = ChunkAt(offset);
  return chunk.bytes[static_cast<std::size_t>(offset - chunk.start)];
}

std::uint8_t ImageFile::ReadU8(std::int64_t offset) {
  RequireValid(offset);
  return ByteAt(offset);
}

std::uint16_t ImageFile::ReadU16(std::int64_t offset) {
  RequireValid(offset);
  return static_cast<std::uint16_t>(ByteAt(offset) | ByteAt(offset + 1) << 8);
}

std::uint32_t ImageFile::ReadU32(std::int64_t offset) {
  RequireValid(offset);
  std::uint32_t value = 0;
  // The value is built from the highest byte down, so the byte at offset lands in the low eight
  // bits.
  for (int i = 3; i >= 0; --i) value = value << 8 | ByteAt(offset + i);
  return value;
}

std::int32_t ImageFile::ReadI32(std::int64_t offset) { return static_cast<std::int32_t>(ReadU32(offset)); }

bool ImageFile::BytesEqual(std::int64_t offset, std::string_view expected) {
  RequireValid(offset);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (ByteAt(offset + static_cast<std::int64_t>(i)) != static_cast<std::uint8_t>(expected[i])) return false;
  }
  return true;
}

std::size_t ImageFile::ScanCString(std::int64_t offset, std::string* out) {
  RequireValid(offset);
  if (!source_) throw ImageReadError("the file is closed");
  std::size_t length = 0;
  // Whole runs of a chunk at a time: a hostile file may ask for many long strings.
  while (offset < size_ && length <= kMaxCStringBytes) {
    const Chunk& chunk = ChunkAt(offset);
    const std::size_t from = static_cast<std::size_t>(offset - chunk.start);
    // At most one byte past the limit is scanned, enough to tell an overlong string from one of
    // exactly kMaxCStringBytes.
    const std::size_t room = std::min(chunk.bytes.size() - from, kMaxCStringBytes + 1 - length);
    const auto* begin = chunk.bytes.data() + from;
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(begin, 0, room));
    const std::size_t run = zero ? static_cast<std::size_t>(zero - begin) : room;
    if (out) out->append(reinterpret_cast<const char*>(begin), run);
    length += run;
    if (zero) break;
    offset += static_cast<std::int64_t>(run);
  }
  // A string that reaches the end of the file without a zero ends there and is not an error.
  if (length > kMaxCStringBytes) throw ImageReadError("string too long");
  return length;
}

std::string ImageFile::ReadCStringBytes(std::int64_t offset) {
  std::string bytes;
  ScanCString(offset, &bytes);
  return bytes;
}

std::u16string ImageFile::ReadCString(std::int64_t offset) { return TextFromBytes(ReadCStringBytes(offset)); }

}  // namespace brasq
