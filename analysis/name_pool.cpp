#include "analysis/name_pool.h"

#include <algorithm>

#include "analysis/text.h"

namespace brasq {

std::size_t NamePool::LengthAt(std::int64_t offset) {
  const auto known = lengthAt_.find(offset);
  if (known != lengthAt_.end()) return known->second;
  const std::size_t length = file_.CStringLength(offset);  // validates the offset and the limit
  lengthAt_.emplace(offset, length);
  return length;
}

NamePool::Run& NamePool::RunEndingAt(std::int64_t end, std::int64_t from) {
  const auto [found, created] = runEndingAt_.try_emplace(end);
  Run& run = found->second;
  if (created) {
    // Every string ending here starts inside the run and no further back than
    // the length limit allows, so the run is read once, from its first byte.
    const std::int64_t earliest =
        std::max<std::int64_t>(0, end - static_cast<std::int64_t>(ImageFile::kMaxCStringBytes));
    std::int64_t start = from;
    while (start > earliest && file_.ReadU8(start - 1) != 0) --start;
    run.start = start;
    run.text = std::make_shared<const std::u16string>(TextFromBytes(file_.ReadCStringBytes(start)));
    run.lastDot = run.text->rfind(u'.');
  }
  return run;
}

NameText NamePool::Name(std::int64_t offset) {
  const std::size_t length = LengthAt(offset);
  const Run& run = RunEndingAt(offset + static_cast<std::int64_t>(length), offset);
  return NameText(run.text, static_cast<std::size_t>(offset - run.start), length);
}

NameText NamePool::LibraryName(std::int64_t offset) {
  const std::size_t length = LengthAt(offset);
  Run& run = RunEndingAt(offset + static_cast<std::int64_t>(length), offset);
  const auto at = static_cast<std::size_t>(offset - run.start);
  if (run.lastDot != std::u16string::npos && run.lastDot >= at) {
    return NameText(run.text, at, length);
  }
  if (!run.textWithDll) run.textWithDll = std::make_shared<const std::u16string>(*run.text + u".dll");
  return NameText(run.textWithDll, at, length + 4);
}

}  // namespace brasq
