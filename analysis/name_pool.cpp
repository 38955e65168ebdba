#include "analysis/name_pool.h"

#include <algorithm>

#include "analysis/text.h"

namespace brasq {

void NamePool::Begin(ImageFile& file, std::size_t expectedNames) {
  file_ = &file;
  if (arena_.use_count() == 1) {
    arena_->text.clear();
    arena_->bytes.clear();
  } else {
    arena_ = std::make_shared<NameStore>();
  }
  runs_.clear();
  runs_.reserve(expectedNames);
  lengthAt_.Reset(expectedNames);
  runEndingAt_.Reset(expectedNames);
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
  run.start = start;
  run.at = arena_->bytes.size();
  file_->AppendBytes(run.start, static_cast<std::size_t>(end - run.start), arena_->bytes);
  AppendTextFromBytes(arena_->text, std::string_view(arena_->bytes).substr(run.at));
  return run;
}

NameText NamePool::Name(std::int64_t offset) {
  const std::size_t length = LengthAt(offset);
  const Run& run = RunEndingAt(offset + static_cast<std::int64_t>(length), offset);
  return Slice(run.at + static_cast<std::size_t>(offset - run.start), length);
}

NameText NamePool::LibraryName(std::int64_t offset) {
  const std::size_t length = LengthAt(offset);
  const std::int64_t end = offset + static_cast<std::int64_t>(length);
  Run& run = RunEndingAt(end, offset);
  const std::size_t within = static_cast<std::size_t>(offset - run.start);
  if (run.lastDot == kUnknown) {
    const std::size_t dot = std::string_view(arena_->bytes).substr(run.at, static_cast<std::size_t>(end - run.start)).rfind('.');
    run.lastDot = dot == kNone ? kNone : run.at + dot;
  }
  if (run.lastDot != kNone && run.lastDot >= run.at + within) return Slice(run.at + within, length);
  if (run.withDllAt == kNone) {
    const std::size_t runLength = static_cast<std::size_t>(end - run.start);
    run.withDllAt = arena_->bytes.size();
    arena_->text.append(arena_->text, run.at, runLength) += u".dll";
    arena_->bytes.append(arena_->bytes, run.at, runLength) += ".dll";
  }
  return Slice(run.withDllAt + within, length + 4);
}

}  // namespace brasq
