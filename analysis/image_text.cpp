/*
 * Both functions answer none for a string the file does not hold whole with its zero, within the
 * limit; only a failed system read escapes as ImageReadError.
 */
#include "analysis/image_text.h"

#include "analysis/image_read_error.h"
#include "platform/utf8.h"

namespace brasq {

std::optional<std::string> TextAt(ImageReader& file, std::int64_t offset, std::size_t maxBytes) {
  if (!HoldsBytes(file, offset, 1)) return std::nullopt;
  std::size_t length = 0;
  try {
    length = file.CStringLength(offset);
  } catch (const ImageReadError& error) {
    if (error.Reason().code == ReasonCode::ReadFailed) throw;
    return std::nullopt;  // longer than any string is read
  }
  // Bytes past the end read as zeros: the zero must be the file's own.
  if (length > maxBytes || !HoldsBytes(file, offset, static_cast<std::int64_t>(length) + 1)) return std::nullopt;
  std::string text(length, '\0');
  file.CopyBytes(offset, length, text.data());
  return text;
}

std::optional<std::string> WideTextAt(ImageReader& file, std::int64_t offset, std::size_t maxUnits) {
  std::u16string units;
  // Reads up to maxUnits + 1 units, and the last of them may only be the zero.
  for (std::size_t i = 0; i <= maxUnits; ++i) {
    const std::int64_t at = offset + 2 * static_cast<std::int64_t>(i);
    if (!HoldsBytes(file, at, 2)) return std::nullopt;
    const std::uint16_t unit = file.ReadU16(at);
    if (unit == 0) return Utf8FromUtf16(units);
    units += static_cast<char16_t>(unit);
  }
  return std::nullopt;
}

}  // namespace brasq
