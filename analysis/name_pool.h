#pragma once
// Reads the names of one walk. Every zero-terminated string is a suffix of the
// run of non-zero bytes that ends at its zero byte, so the pool stores such runs
// (each a few times at most) and hands out views into them: memory stays within
// a small multiple of the distinct name bytes however many entries point into
// the same bytes, in whatever order. Each run is stored followed by ".dll", so
// a library name that needs the suffix is a view too.
#include <cstdint>
#include <string_view>
#include <vector>

#include "analysis/image_reader.h"
#include "analysis/name_arena.h"
#include "analysis/offset_table.h"
#include "platform/large_block.h"

namespace brasq {

class NamePool {
 public:
  // Starts the names of a walk over `file`, forgetting those of the last walk;
  // `expectedNames` sizes the lookup tables (more names still fit).
  void Begin(ImageReader& file, std::size_t expectedNames);
  // Ends a walk: the lookup tables of a large one are given back, the names stay.
  void End();

  // The string at `offset` as stored; valid until the next Begin.
  std::string_view Name(std::int64_t offset);
  // The string at `offset`, with ".dll" appended when it holds no ".".
  std::string_view LibraryName(std::int64_t offset);

  // "#N", the name of a function declared by its ordinal N; valid until the next Begin.
  std::string_view OrdinalName(std::uint16_t ordinal);

  // Memory the pool holds, names included.
  std::size_t HeldBytes() const;

 private:
  static constexpr std::uint32_t kNoDot = UINT32_MAX;
  static constexpr std::uint32_t kUnknown = UINT32_MAX - 1;

  // Small, as a table can hold tens of thousands of runs.
  struct Run {
    const char* bytes = nullptr;
    std::uint32_t start = 0;  // file offset of the run's first byte (a valid offset fits)
    // A string of the run holds a "." exactly when it starts at or before this
    // index; looked for when a library name first needs it.
    std::uint32_t lastDot = kUnknown;
  };

  // A string already read: its length and a run that holds it. A run stays
  // where it is once stored, so the string's first run serves it for the walk.
  struct StringAt {
    std::uint32_t length = 0;
    std::uint32_t run = 0;
  };

  // The string at `offset` and its run, read and stored when it is new.
  StringAt& Find(std::int64_t offset);
  // The run holding the string from `from` to `end`, stored when there is none;
  // `bytes`, when not null, are the string's bytes where the file holds them.
  std::uint32_t RunEndingAt(std::int64_t end, std::int64_t from, const char* bytes);
  // Whether a string read before may end at `end`; marks it for the next asking.
  bool EndSeen(std::int64_t end);
  // Fills runEndingAt_ with the run of every string read so far but the one at `reading`.
  void IndexRunsByEnd(std::int64_t reading);

  ImageReader* file_ = nullptr;
  NameArena arena_;
  BlockVector<Run> runs_;
  // Small slots keep the tables in cache: string lengths (at most kMaxCStringBytes)
  // and indexes into runs_.
  OffsetTable<StringAt> stringAt_;
  // Most images give every name an end of its own, so runs are looked up by
  // their end only once two strings may share one: a bit a possible end (its
  // offset modulo the bits) tells, and the table is filled from then on.
  BlockVector<std::uint64_t> endsSeen_;
  bool runsByEnd_ = false;
  OffsetTable<std::uint32_t> runEndingAt_;
};

}  // namespace brasq
