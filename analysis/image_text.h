#pragma once
// Text read from an image by the readers that must never fail a load (the
// import table, the project's facts): a string the file does not hold whole,
// with its terminating zero, within a length limit is no string at all.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "analysis/image_reader.h"

namespace brasq {

// Whether `bytes` bytes from `offset` all lie inside the file.
inline bool HoldsBytes(const ImageReader& file, std::int64_t offset, std::int64_t bytes) {
  return ImageReader::IsValidOffset(offset) && bytes >= 0 && offset <= file.Size() - bytes;
}

// The bytes of the zero-terminated string at `offset`, when the file holds
// it and its zero within `maxBytes` bytes before the zero; none otherwise.
// Throws ImageReadError only when the system fails a read.
std::optional<std::string> TextAt(ImageReader& file, std::int64_t offset, std::size_t maxBytes);

// The same for a string of 16-bit little-endian units ended by a zero unit,
// as UTF-8 (an unpaired surrogate as U+FFFD); `maxUnits` bounds its units.
std::optional<std::string> WideTextAt(ImageReader& file, std::int64_t offset, std::size_t maxUnits);

}  // namespace brasq
