#include "analysis/name_pool.h"

#include <algorithm>

namespace brasq {
namespace {

constexpr std::string_view kDll = ".dll";
// What a walk's tables and run list may keep for the next walk.
constexpr std::size_t kKeptTableBytes = 256 * 1024;

}  // namespace

void NamePool::Begin(ImageFile& file, std::size_t expectedNames) {
  file_ = &file;
  arena_.Reset();
  runs_.clear();
  runs_.reserve(expectedNames);
  lengthAt_.Reset(expectedNames);
  runEndingAt_.Reset(expectedNames);
}

void NamePool::End() {
  file_ = nullptr;
  if (runs_.capacity() * sizeof(Run) > kKeptTableBytes) runs_ = {};
  lengthAt_.Release(kKeptTableBytes);
  runEndingAt_.Release(kKeptTableBytes);
}

std::size_t NamePool::HeldBytes() const {
  return arena_.CapacityBytes() + runs_.capacity() * sizeof(Run) + lengthAt_.HeldBytes() + runEndingAt_.HeldBytes();
}

std::size_t NamePool::LengthAt(std::int64_t offset) {
  auto [length, added] = lengthAt_.FindOrAdd(offset);
  // Measuring validates the offset and the length limit; a failure ends the walk.
  if (added) length = static_cast<std::uint32_t>(file_->CStringLength(offset));
  return length;
}

NamePool::Run& NamePool::RunEndingAt(std::int64_t end, std::int64_t from) {
  auto [index, created] = runEndingAt_.FindOrAdd(end);
  if (!created && runs_[index].start <= from) return runs_[index];
  // A run starts where its first string does. A string that ends here but starts
  // before the run gets a new run reaching back twice as far (to the byte after
  // the last zero before it), so a run end is copied a few times at most however
  // a hostile table orders its names. (A read that fails here ends the whole
  // walk, and the pool with it.)
  std::int64_t start = from;
  if (!created) {
    const std::int64_t earliest = std::max<std::int64_t>(0, end - static_cast<std::int64_t>(ImageFile::kMaxCStringBytes));
    start = std::max(earliest, std::min(from, end - 2 * (end - runs_[index].start)));
    for (std::size_t length; start + static_cast<std::int64_t>(length = file_->CStringLength(start)) < end;) {
      start += static_cast<std::int64_t>(length) + 1;
    }
  }
  index = static_cast<std::uint32_t>(runs_.size());
  Run& run = runs_.emplace_back();
  run.start = static_cast<std::uint32_t>(start);
  const auto length = static_cast<std::size_t>(end - start);
  char* bytes = arena_.Allocate(length + kDll.size());
  file_->CopyBytes(start, length, bytes);
  kDll.copy(bytes + length, kDll.size());
  run.bytes = bytes;
  return run;
}

std::string_view NamePool::Name(std::int64_t offset) {
  const std::size_t length = LengthAt(offset);
  const Run& run = RunEndingAt(offset + static_cast<std::int64_t>(length), offset);
  return {run.bytes + (offset - run.start), length};
}

std::string_view NamePool::LibraryName(std::int64_t offset) {
  const std::size_t length = LengthAt(offset);
  const std::int64_t end = offset + static_cast<std::int64_t>(length);
  Run& run = RunEndingAt(end, offset);
  const auto within = static_cast<std::size_t>(offset - run.start);
  if (run.lastDot == kUnknown) {
    const std::size_t dot = std::string_view(run.bytes, static_cast<std::size_t>(end - run.start)).rfind('.');
    run.lastDot = dot == std::string_view::npos ? kNoDot : static_cast<std::uint32_t>(dot);
  }
  const bool hasDot = run.lastDot != kNoDot && run.lastDot >= within;
  return {run.bytes + within, hasDot ? length : length + kDll.size()};
}

}  // namespace brasq
