#include "analysis/image_reader.h"

#include <algorithm>
#include <cstring>

#include "analysis/image_read_error.h"

namespace brasq {
LoadReason ReasonOfOpenFailure(const OpenStatus& status) {
  switch (status.error) {
    case OpenError::InvalidPath:
      return {ReasonCode::InvalidPath, "the path is empty or holds a character that would name another file"};
    case OpenError::PathTooLong: return {ReasonCode::PathTooLong, "the path is longer than the system accepts"};
    case OpenError::NotFound: return {ReasonCode::NotFound, "cannot open the file: no such file or folder"};
    case OpenError::AccessDenied: return {ReasonCode::AccessDenied, "cannot open the file: permission denied"};
    case OpenError::SharingViolation:
      return {ReasonCode::SharingViolation, "cannot open the file: another process has it open for writing"};
    case OpenError::NotRegularFile:
      return {ReasonCode::NotRegularFile, "not a regular file (a folder, pipe or device)"};
    case OpenError::None:
    case OpenError::Other: break;
  }
  return {ReasonCode::CannotOpen, "cannot open the file: system error " + std::to_string(status.systemCode)};
}

ImageReader::ImageReader() = default;
ImageReader::~ImageReader() = default;
ImageReader::ImageReader(ImageReader&&) noexcept = default;
ImageReader& ImageReader::operator=(ImageReader&&) noexcept = default;

void ImageReader::Opened(std::uint64_t size) {
  // Offsets never exceed kMaxOffset plus a few bytes, so a larger size changes nothing.
  size_ = static_cast<std::int64_t>(std::min<std::uint64_t>(size, INT64_MAX / 2));
  open_ = true;
}

SystemFile& ImageReader::ClosedSystemFile() {
  Close();
  if (!system_) system_ = std::make_unique<SystemFile>();
  return *system_;
}

void ImageReader::Open(const PathText& path) { UseSystemFile(ClosedSystemFile().Open(path, /*denyWrite=*/true)); }

void ImageReader::Open(const FolderHandle& folder, const PathText& name) {
  UseSystemFile(ClosedSystemFile().OpenAt(folder, name, /*denyWrite=*/true));
}

void ImageReader::UseSystemFile(const OpenStatus& status) {
  if (!status.Opened()) {
    LoadReason reason = ReasonOfOpenFailure(status);
    throw ImageReadError(reason.code, std::move(reason.detail));
  }
  source_ = system_.get();
  Opened(system_->Size());
}

void ImageReader::Open(ByteSource& source) {
  Close();
  source_ = &source;
  Opened(source.Size());
}

void ImageReader::Open(std::span<const std::uint8_t> bytes) {
  Close();
  Opened(bytes.size());
  // One block holds the whole image, so reads find every offset below the end
  // in it and never fetch.
  Block& whole = blocks_[0];
  whole.start = 0;
  whole.length = bytes.size();
  whole.data = bytes.data();
  blockOfWindow_.fill(0);
}

void ImageReader::Forget() {
  // Every opening fills the blocks in the same order, so a batch keeps reusing
  // the few that are warm in the cache instead of cycling through all of them.
  for (Block& block : blocks_) {
    block.start = -1;
    block.lastUse = 0;
    block.data = block.bytes.get();
  }
  useClock_ = 0;
  fetched_ = false;
}

void ImageReader::Close() {
  source_ = nullptr;
  if (system_) system_->Close();
  size_ = 0;
  open_ = false;
  Forget();
}

std::size_t ImageReader::HeldBytes() const {
  std::size_t total = 0;
  for (const Block& block : blocks_) total += block.bytes ? kBlockBytes : 0;
  return total + (digestBuffer_ ? kBlockBytes : 0);
}

void ImageReader::FailOffset(std::int64_t offset) const {
  if (!open_) throw ImageReadError(ReasonCode::ReadFailed, "the file is closed");
  throw ImageReadError(ReasonCode::InvalidOffset,
                       std::string(structure_) + ": offset " + std::to_string(offset) + " lies outside the valid file offsets");
}

void ImageReader::FailRead(std::int64_t offset, std::size_t length) const {
  throw ImageReadError(ReasonCode::ReadFailed, "the system could not read " + std::to_string(length) +
                                                   " bytes at offset " + std::to_string(offset) + " of the file");
}

ImageReader::Block& ImageReader::Fetch(std::int64_t offset) {

  // The first read of an opening takes a whole block from the start: the headers
  // and, in most images, the structures behind them. After that a page at a
  // time, twice as much each time a read goes on where an earlier one ended: a
  // walk reads the table, the records and the names side by side, each a run of
  // its own.
  std::int64_t start = offset - offset % kPageBytes;
  std::size_t want = kPageBytes;
  if (!fetched_) {
    start = offset < static_cast<std::int64_t>(kBlockBytes) ? 0 : start;
    want = kBlockBytes;
  } else {
    for (const Block& before : blocks_) {
      if (before.start >= 0 && before.start + static_cast<std::int64_t>(before.length) == start) {
        want = std::min(kBlockBytes, 2 * before.runLength);
      }
    }
  }
  want = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(want), size_ - start));

  std::size_t slot = 0;
  for (std::size_t i = 1; i < kBlockCount; ++i) {
    if (blocks_[i].lastUse < blocks_[slot].lastUse) slot = i;
  }
  Block& block = blocks_[slot];
  if (!block.bytes) block.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockBytes);
  block.data = block.bytes.get();
  block.start = -1;

  std::size_t have = 0;
  while (have < want) {
    const std::int64_t got =
        source_->ReadAt(static_cast<std::uint64_t>(start) + have, std::span(block.bytes.get() + have, want - have));
    if (got < 0) FailRead(start + static_cast<std::int64_t>(have), want - have);
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  if (have < want) {
    // The file shrank since it was opened (another process truncated it): what
    // was checked is no longer what is read, so nothing read can be trusted.
    throw ImageReadError(ReasonCode::ReadFailed,
                         "the file changed while it was read: it ended at offset " +
                             std::to_string(start + static_cast<std::int64_t>(have)) + ", but had " +
                             std::to_string(size_) + " bytes when it was opened");
  }
  block.start = start;
  block.length = have;
  block.lastUse = ++useClock_;
  // A block spans at most two windows of kBlockBytes.
  blockOfWindow_[WindowOf(start)] = static_cast<std::uint8_t>(slot);
  blockOfWindow_[WindowOf(start + static_cast<std::int64_t>(have) - 1)] = static_cast<std::uint8_t>(slot);
  // The first read is no run of its own: a read that goes on after it starts small.
  block.runLength = fetched_ ? std::max<std::size_t>(have, kPageBytes) : kPageBytes;
  fetched_ = true;
  return block;
}

ImageReader::Block* ImageReader::Cached(std::int64_t offset) {
  const auto holds = [offset](const Block& block) {
    return block.start >= 0 && offset >= block.start && offset < block.start + static_cast<std::int64_t>(block.length);
  };
  for (std::size_t i = 0; i < kBlockCount; ++i) {
    if (holds(blocks_[i])) {
      blockOfWindow_[WindowOf(offset)] = static_cast<std::uint8_t>(i);
      return &blocks_[i];
    }
  }
  return nullptr;
}

const std::uint8_t* ImageReader::BytesElsewhere(std::int64_t offset, std::size_t& available) {
  Block* found = Cached(offset);
  if (!found) found = &Fetch(offset);
  found->lastUse = ++useClock_;
  const auto within = static_cast<std::size_t>(offset - found->start);
  available = found->length - within;
  return found->data + within;
}

std::uint8_t ImageReader::ByteAt(std::int64_t offset) {
  if (offset >= size_) return 0;
  std::size_t available = 0;
  return BytesAt(offset, available)[0];
}

std::uint8_t ImageReader::ReadU8(std::int64_t offset) { return ByteAt(RequireValid(offset)); }

std::uint16_t ImageReader::ReadU16(std::int64_t offset) {
  RequireValid(offset);
  return static_cast<std::uint16_t>(ByteAt(offset) | ByteAt(offset + 1) << 8);
}

std::uint32_t ImageReader::ReadU32Anywhere(std::int64_t offset) {
  RequireValid(offset);
  if (offset < size_) {
    std::size_t available = 0;
    const std::uint8_t* b = BytesAt(offset, available);
    if (available >= 4) {
      return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
    }
  }
  // Straddling a block or the end of the file: byte by byte, zeros past the end.
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | ByteAt(offset + i);
  return value;
}

void ImageReader::CopyBytes(std::int64_t offset, std::size_t count, char* out) {
  RequireValid(offset);
  while (count > 0 && offset < size_) {
    std::size_t available = 0;
    const std::uint8_t* bytes = BytesAt(offset, available);
    const std::size_t run = std::min(available, count);
    std::memcpy(out, bytes, run);
    out += run;
    count -= run;
    offset += static_cast<std::int64_t>(run);
  }
  if (count > 0) std::memset(out, 0, count);
}

bool ImageReader::BytesEqual(std::int64_t offset, std::string_view expected) {
  RequireValid(offset);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (ByteAt(offset + static_cast<std::int64_t>(i)) != static_cast<std::uint8_t>(expected[i])) return false;
  }
  return true;
}

std::optional<LoadReason> ImageReader::DigestWhole(FileDigester& digester) {
  constexpr std::string_view kNone = "; its digests are not given";
  if (!open_) return LoadReason{ReasonCode::ReadFailed, "the file is not open"};
  const std::uint64_t size = source_ ? source_->Size() : static_cast<std::uint64_t>(size_);
  if (!digestBuffer_) digestBuffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockBytes);
  while (digester.Count() < size) {
    const std::uint64_t offset = digester.Count();
    if (offset <= static_cast<std::uint64_t>(kMaxOffset)) {
      if (const Block* held = Cached(static_cast<std::int64_t>(offset))) {
        const auto within = static_cast<std::size_t>(offset - static_cast<std::uint64_t>(held->start));
        digester.Update({held->data + within, held->length - within});
        continue;
      }
    }
    // Up to the next block that holds bytes already, which are not read again.
    std::uint64_t end = std::min<std::uint64_t>(size, offset + kBlockBytes);
    for (const Block& block : blocks_) {
      const auto start = static_cast<std::uint64_t>(block.start);
      if (block.start >= 0 && start > offset) end = std::min(end, start);
    }
    const std::int64_t got =
        source_->ReadAt(offset, std::span(digestBuffer_.get(), static_cast<std::size_t>(end - offset)));
    if (got < 0)
      return LoadReason{ReasonCode::ReadFailed, "the file could not be read to its end" + std::string(kNone)};
    if (got == 0) {
      return LoadReason{ReasonCode::ReadFailed, "the file was cut short while it was read" + std::string(kNone)};
    }
    digester.Update({digestBuffer_.get(), static_cast<std::size_t>(got)});
  }
  if (!source_) return std::nullopt;
  // The digests are those of the file as it was opened only if nothing
  // follows the bytes read and nothing moved meanwhile.
  if (source_->ReadAt(size, std::span(digestBuffer_.get(), 1)) != 0) {
    return LoadReason{ReasonCode::ReadFailed,
                      size == 0
                          ? "the system gives the file's size as 0, but it holds bytes (as the files of /proc do)" +
                                std::string(kNone)
                          : "the file grew while it was read" + std::string(kNone)};
  }
  if (!source_->Unchanged()) {
    return LoadReason{ReasonCode::ReadFailed,
                      "the file changed while it was read (its size or time of last change)" + std::string(kNone)};
  }
  return std::nullopt;
}

std::size_t ImageReader::ScanCString(std::int64_t offset, std::string* out) {
  RequireValid(offset);
  const std::int64_t start = offset;
  std::size_t length = 0;
  // Whole runs of a block at a time: a hostile file may ask for many long strings.
  while (offset < size_ && length <= kMaxCStringBytes) {
    std::size_t available = 0;
    const std::uint8_t* begin = BytesAt(offset, available);
    const std::size_t room = std::min(available, kMaxCStringBytes + 1 - length);
    const auto* zero = static_cast<const std::uint8_t*>(std::memchr(begin, 0, room));
    const std::size_t run = zero ? static_cast<std::size_t>(zero - begin) : room;
    if (out) out->append(reinterpret_cast<const char*>(begin), run);
    length += run;
    if (zero) break;
    offset += static_cast<std::int64_t>(run);
  }
  if (length > kMaxCStringBytes) {
    throw ImageReadError(ReasonCode::NameTooLong, std::string(structure_) + " at offset " + std::to_string(start) +
                                                      " has 32767 or more bytes before its terminating zero");
  }
  return length;
}

std::string ImageReader::ReadCString(std::int64_t offset) {
  std::string bytes;
  ScanCString(offset, &bytes);
  return bytes;
}

}  // namespace brasq
