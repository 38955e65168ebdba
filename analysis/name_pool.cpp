#include "analysis/name_pool.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

namespace brasq {
namespace {

constexpr std::string_view kDll = ".dll";
// What a walk's tables and run list may keep for the next walk.
constexpr std::size_t kKeptTableBytes = 256 * 1024;
// Bits of the end marks: one an offset of a file up to 2 MiB, so for most
// images a mark means an end seen; larger files share bits, and a shared bit
// costs only the table's filling, once a walk.
constexpr std::size_t kMostEndBits = std::size_t{1} << 21;

}  // namespace

void NamePool::Begin(ImageReader& file, std::size_t expectedNames) {
  file_ = &file;
  arena_.Reset();
  runs_.clear();
  runs_.reserve(expectedNames);
  stringAt_.Reset(expectedNames);
  const auto fileBits = static_cast<std::size_t>(std::max<std::int64_t>(file.Size(), 0)) + 1;
  endsSeen_.assign(std::bit_ceil(std::clamp<std::size_t>(fileBits, 64, kMostEndBits)) / 64, 0);
  runsByEnd_ = false;
}

void NamePool::End() {
  file_ = nullptr;
  if (runs_.capacity() * sizeof(Run) > kKeptTableBytes) runs_ = {};
  stringAt_.Release(kKeptTableBytes);
  runEndingAt_.Release(kKeptTableBytes);
  if (endsSeen_.capacity() * sizeof(std::uint64_t) > kKeptTableBytes) endsSeen_ = {};
}

std::size_t NamePool::HeldBytes() const {
  return arena_.CapacityBytes() + runs_.capacity() * sizeof(Run) + stringAt_.HeldBytes() + runEndingAt_.HeldBytes() +
         endsSeen_.capacity() * sizeof(std::uint64_t);
}

std::string_view NamePool::OrdinalName(std::uint16_t ordinal) {
  char text[8] = {'#'};
  const char* end = std::to_chars(text + 1, text + sizeof text, ordinal).ptr;
  const auto length = static_cast<std::size_t>(end - text);
  char* stored = arena_.Allocate(length);
  std::memcpy(stored, text, length);
  return {stored, length};
}

NamePool::StringAt& NamePool::Find(std::int64_t offset) {
  auto [string, added] = stringAt_.FindOrAdd(offset);
  if (added) {
    // Measuring validates the offset and the length limit; a failure ends the walk.
    const ImageReader::StoredString stored = file_->CStringAt(offset);
    string.length = static_cast<std::uint32_t>(stored.length);
    // The other table's insertion leaves this reference valid.
    string.run = RunEndingAt(offset + static_cast<std::int64_t>(stored.length), offset, stored.bytes);
  }
  return string;
}

bool NamePool::EndSeen(std::int64_t end) {
  const auto bit = static_cast<std::size_t>(end) & (endsSeen_.size() * 64 - 1);
  std::uint64_t& word = endsSeen_[bit / 64];
  const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
  const bool seen = (word & mask) != 0;
  word |= mask;
  return seen;
}

void NamePool::IndexRunsByEnd(std::int64_t reading) {
  runEndingAt_.Reset(2 * runs_.capacity());
  // Until now no two strings shared an end, so each end has one run.
  stringAt_.ForEach([this, reading](std::int64_t offset, const StringAt& string) {
    if (offset != reading) runEndingAt_.FindOrAdd(offset + string.length).first = string.run;
  });
  runsByEnd_ = true;
}

std::uint32_t NamePool::RunEndingAt(std::int64_t end, std::int64_t from, const char* bytes) {
  if (!runsByEnd_ && EndSeen(end)) IndexRunsByEnd(from);
  // The table's slot for this end, which the new run takes (untouched until then).
  std::uint32_t* slot = nullptr;
  bool created = true;
  if (runsByEnd_) {
    const auto [index, added] = runEndingAt_.FindOrAdd(end);
    if (!added && runs_[index].start <= from) return index;
    slot = &index;
    created = added;
  }
  // A run starts where its first string does. A string that ends here but starts
  // before the run gets a new run reaching back twice as far (to the byte after
  // the last zero before it), so a run end is copied a few times at most however
  // a hostile table orders its names. (A read that fails here ends the whole
  // walk, and the pool with it.)
  std::int64_t start = from;
  if (!created) {
    const std::int64_t earliest = std::max<std::int64_t>(0, end - static_cast<std::int64_t>(ImageReader::kMaxCStringBytes));
    start = std::max(earliest, std::min(from, end - 2 * (end - runs_[*slot].start)));
    for (std::size_t length; start + static_cast<std::int64_t>(length = file_->CStringLength(start)) < end;) {
      start += static_cast<std::int64_t>(length) + 1;
    }
  }
  const auto index = static_cast<std::uint32_t>(runs_.size());
  if (slot) *slot = index;
  Run& run = runs_.emplace_back();
  run.start = static_cast<std::uint32_t>(start);
  const auto length = static_cast<std::size_t>(end - start);
  char* stored = arena_.Allocate(length + kDll.size());
  // A new run's string was read just before; reads on the way here may have
  // moved the file's blocks.
  if (bytes && created) {
    std::memcpy(stored, bytes, length);
  } else {
    file_->CopyBytes(start, length, stored);
  }
  kDll.copy(stored + length, kDll.size());
  run.bytes = stored;
  return index;
}

std::string_view NamePool::Name(std::int64_t offset) {
  const StringAt& string = Find(offset);
  const Run& run = runs_[string.run];
  return {run.bytes + (offset - run.start), string.length};
}

std::string_view NamePool::LibraryName(std::int64_t offset) {
  const StringAt& string = Find(offset);
  const std::size_t length = string.length;
  Run& run = runs_[string.run];
  const std::int64_t end = offset + static_cast<std::int64_t>(length);
  const auto within = static_cast<std::size_t>(offset - run.start);
  if (run.lastDot == kUnknown) {
    const std::size_t dot = std::string_view(run.bytes, static_cast<std::size_t>(end - run.start)).rfind('.');
    run.lastDot = dot == std::string_view::npos ? kNoDot : static_cast<std::uint32_t>(dot);
  }
  const bool hasDot = run.lastDot != kNoDot && run.lastDot >= within;
  return {run.bytes + within, hasDot ? length : length + kDll.size()};
}

}  // namespace brasq
