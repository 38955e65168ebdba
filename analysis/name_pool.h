#pragma once
// Reads the names of one walk. Every zero-terminated string is a suffix of the
// run of non-zero bytes that ends at its zero byte, so the pool stores such runs
// (each a few times at most) and hands out views into them: memory stays within
// a small multiple of the file's size however many entries point into the same
// bytes, in whatever order.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/image_file.h"
#include "analysis/name_text.h"
#include "analysis/offset_table.h"

namespace brasq {

class NamePool {
 public:
  // Starts the names of a walk over `file`, forgetting those of the last walk;
  // `expectedNames` sizes the lookup tables (more names still fit). A pool kept
  // from walk to walk reuses its memory where no name of the last walk is held.
  void Begin(ImageFile& file, std::size_t expectedNames);

  // The string at `offset` as stored.
  NameText Name(std::int64_t offset);
  // The string at `offset`, with ".dll" appended when it holds no ".".
  NameText LibraryName(std::int64_t offset);

 private:
  static constexpr std::size_t kNone = std::u16string::npos;
  static constexpr std::size_t kUnknown = kNone - 1;

  struct Run {
    std::int64_t start = 0;         // file offset of the run's first byte
    std::size_t at = 0;             // where its text stands in the arena
    // A string of the run holds a "." exactly when it starts at or before this;
    // looked for when a library name first needs it.
    std::size_t lastDot = kUnknown;
    std::size_t withDllAt = kNone;  // the run's text followed by ".dll", made on first need
  };

  std::size_t LengthAt(std::int64_t offset);
  Run& RunEndingAt(std::int64_t end, std::int64_t from);
  NameText Slice(std::size_t at, std::size_t length) const { return NameText(arena_, at, length); }

  ImageFile* file_ = nullptr;
  // All run texts back to back, with their bytes, shared with the names handed out.
  std::shared_ptr<NameStore> arena_ = std::make_shared<NameStore>();
  std::vector<Run> runs_;
  // Small slots keep the tables in cache: string lengths (at most kMaxCStringBytes)
  // and indexes into runs_.
  OffsetTable<std::uint32_t> lengthAt_;
  OffsetTable<std::uint32_t> runEndingAt_;
};

}  // namespace brasq
