#pragma once
// Read-only, random-access view of the file under analysis. Offsets are 0-based
// and valid from 0 to kMaxOffset; bytes at or past the end of the file read as
// zero. Reads go through a few reusable blocks: the first read of an opening
// takes the headers and what usually follows them in one call, later ones only
// the pages a walk touches, growing while it reads on in order. One object
// serves a whole batch of loads without allocating again.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "analysis/load_result.h"
#include "platform/byte_source.h"
#include "platform/file_digests.h"
#include "platform/folder_handle.h"
#include "platform/path_text.h"
#include "platform/system_file.h"

namespace brasq {

// Why an opening failed, in the terms of a load.
LoadReason ReasonOfOpenFailure(const OpenStatus& status);

class ImageReader {
 public:
  static constexpr std::int64_t kMaxOffset = 2'147'483'646;
  static constexpr std::size_t kMaxCStringBytes = 32'766;

  ImageReader();
  ~ImageReader();
  ImageReader(ImageReader&&) noexcept;
  ImageReader& operator=(ImageReader&&) noexcept;

  // Opens the path read-only, denying other processes write access while it is
  // open; closes what was open before. Throws ImageReadError with the reason.
  void Open(const PathText& path);
  // The same for the file `name` inside `folder`.
  void Open(const FolderHandle& folder, const PathText& name);
  // Reads `bytes`, which the caller keeps alive and unchanged until Close or
  // the next opening.
  void Open(std::span<const std::uint8_t> bytes);
  // Reads through `source`, which the caller keeps alive until Close or the
  // next opening (sources that fail or trickle, in tests).
  void Open(ByteSource& source);

  static bool IsValidOffset(std::int64_t offset) { return offset >= 0 && offset <= kMaxOffset; }

  // Names the structure that the next reads belong to, for the reason given
  // when one of them fails. `structure` must outlive the reads ("the VB header").
  void Reading(const char* structure) { structure_ = structure; }
  // Returns the offset, or throws ImageReadError when it is invalid.
  std::int64_t RequireValid(std::int64_t offset) const {
    if (!open_ || !IsValidOffset(offset)) FailOffset(offset);
    return offset;
  }

  bool IsOpen() const { return open_; }
  // Memory the blocks hold between openings.
  std::size_t HeldBytes() const;
  std::int64_t Size() const { return size_; }

  // Each read throws ImageReadError when its offset is invalid.
  std::uint8_t ReadU8(std::int64_t offset);
  std::uint16_t ReadU16(std::int64_t offset);
  std::uint32_t ReadU32(std::int64_t offset) {
    // Most reads fall inside the block last used for the offset's window.
    Block& recent = blocks_[blockOfWindow_[WindowOf(offset)]];
    const std::int64_t within = offset - recent.start;
    if (open_ && IsValidOffset(offset) && recent.start >= 0 && within >= 0 &&
        within + 4 <= static_cast<std::int64_t>(recent.length)) {
      recent.lastUse = ++useClock_;
      const std::uint8_t* b = recent.data + within;
      return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
    }
    return ReadU32Anywhere(offset);
  }
  std::int32_t ReadI32(std::int64_t offset) { return static_cast<std::int32_t>(ReadU32(offset)); }
  // The bytes of the zero-terminated string at `offset`; throws ImageReadError
  // when more than kMaxCStringBytes precede the zero.
  std::string ReadCString(std::int64_t offset);

  std::size_t CStringLength(std::int64_t offset) { return ScanCString(offset, nullptr); }
  // The zero-terminated string at `offset`: its length and, when it lies
  // whole in one block, its bytes there (valid until the next read), else null.
  struct StoredString {
    const char* bytes;
    std::size_t length;
  };
  StoredString CStringAt(std::int64_t offset) {
    RequireValid(offset);
    if (offset < size_) {
      std::size_t available = 0;
      const std::uint8_t* begin = BytesAt(offset, available);
      const std::size_t room = std::min(available, kMaxCStringBytes);
      if (const auto* zero = static_cast<const std::uint8_t*>(std::memchr(begin, 0, room))) {
        return {reinterpret_cast<const char*>(begin), static_cast<std::size_t>(zero - begin)};
      }
    }
    return {nullptr, ScanCString(offset, nullptr)};
  }
  // Copies the `count` bytes at `offset` to `out`, zeros past the end.
  void CopyBytes(std::int64_t offset, std::size_t count, char* out);
  // Whether the bytes at `offset` are exactly `expected` (zeros past the end).
  bool BytesEqual(std::int64_t offset, std::string_view expected);

  // Gives `digester` the bytes of the whole file (or bytes in memory), in
  // order, from where it stands: those the blocks hold as they are, the rest
  // read into a buffer of one block. Why the digests would not be those of
  // the file as opened, when they would not: a read failed, the file ended
  // short of its size at the opening or went on past it, or its size or time
  // of last change moved meanwhile. The digester then holds a part only.
  std::optional<LoadReason> DigestWhole(FileDigester& digester);

  // Releases the file or forgets the bytes; closing a closed file does
  // nothing. The blocks stay allocated for the next opening.
  void Close();

 private:
  static constexpr std::size_t kBlockBytes = 64 * 1024;
  static constexpr std::size_t kBlockCount = 8;
  static constexpr std::int64_t kPageBytes = 4096;

  struct Block {
    std::int64_t start = -1;  // -1: holds nothing
    std::size_t length = 0;
    std::uint64_t lastUse = 0;
    std::size_t runLength = 0;  // what its read counts as, for the next read going on where it ends
    const std::uint8_t* data = nullptr;  // `bytes`, or the caller's bytes in memory
    std::unique_ptr<std::uint8_t[]> bytes;
  };

  void Opened(std::uint64_t size);
  // The system file, closed, for an opening.
  SystemFile& ClosedSystemFile();
  // Reads the system file once `status` says it opened; throws ImageReadError when not.
  void UseSystemFile(const OpenStatus& status);
  // The byte at `offset`, which need not be a valid offset: a multi-byte read
  // checks its first offset only.
  std::uint8_t ByteAt(std::int64_t offset);
  // The bytes from `offset` (inside the file) to the end of the block holding
  // it; `available` tells how many.
  const std::uint8_t* BytesAt(std::int64_t offset, std::size_t& available) {
    Block& recent = blocks_[blockOfWindow_[WindowOf(offset)]];
    const auto within = static_cast<std::uint64_t>(offset - recent.start);
    if (recent.start >= 0 && within < recent.length) {
      recent.lastUse = ++useClock_;
      available = recent.length - within;
      return recent.data + within;
    }
    return BytesElsewhere(offset, available);
  }
  const std::uint8_t* BytesElsewhere(std::int64_t offset, std::size_t& available);
  // The block already holding `offset`, or null.
  Block* Cached(std::int64_t offset);
  Block& Fetch(std::int64_t offset);
  void Forget();
  std::size_t ScanCString(std::int64_t offset, std::string* out);
  [[noreturn]] void FailRead(std::int64_t offset, std::size_t length) const;
  [[noreturn]] void FailOffset(std::int64_t offset) const;
  std::uint32_t ReadU32Anywhere(std::int64_t offset);

  std::unique_ptr<SystemFile> system_;
  ByteSource* source_ = nullptr;  // what Fetch reads: system_ or a caller's source; null for bytes in memory
  std::int64_t size_ = 0;
  bool open_ = false;
  const char* structure_ = "the file";
  std::array<Block, kBlockCount> blocks_;
  // For each window of kBlockBytes (offsets modulo kWindows of them), the
  // block last used there. A walk moves between a few places (the table, the
  // records, the names), each in a window of its own.
  static constexpr std::size_t kWindows = 64;
  static std::size_t WindowOf(std::int64_t offset) { return static_cast<std::size_t>(offset) / kBlockBytes % kWindows; }
  std::array<std::uint8_t, kWindows> blockOfWindow_{};
  std::uint64_t useClock_ = 0;
  bool fetched_ = false;  // whether this opening has read from the file yet
  std::unique_ptr<std::uint8_t[]> digestBuffer_;  // kBlockBytes, once a whole file was digested
};

}  // namespace brasq
