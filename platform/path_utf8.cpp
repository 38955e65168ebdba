/*
 * Converts paths between the system's spelling and UTF-8, through UTF-16 on Windows and as raw
 * bytes on POSIX, and gives a path's own bytes back whenever its UTF-8 text would not reproduce
 * it.
 */
#include "platform/path_utf8.h"

#include "platform/utf8.h"

namespace brasq {

std::string LongestPathText() {
#ifdef _WIN32
  return std::to_string(kLongestPath) + " UTF-16 units";
#else
  return std::to_string(kLongestPath) + " bytes";
#endif
}

#ifdef _WIN32
// wchar_t holds UTF-16 code units on Windows.
std::string PathToUtf8(PathView path) { return Utf8FromUtf16(std::u16string(path.begin(), path.end())); }

PathText PathFromUtf8(std::string_view line) {
  const std::u16string wide = Utf16FromUtf8(line);
  return PathText(wide.begin(), wide.end());
}

std::string PathBytesUnlessUtf8(PathView path, std::string_view utf8) {
  // A text that decodes back to the very same units was exact, so no bytes are needed.
  if (PathFromUtf8(utf8) == path) return {};
  std::string bytes(path.size() * sizeof(wchar_t), '\0');
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Each unit is written low byte first (UTF-16LE): U+00E9 gives 0xE9, then 0x00.
    bytes[2 * i] = static_cast<char>(path[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(path[i] >> 8);
  }
  return bytes;
}
#else
std::string PathToUtf8(PathView path) { return Utf8FromBytes(path); }

PathText PathFromUtf8(std::string_view line) { return PathText(line); }

std::string PathBytesUnlessUtf8(PathView path, std::string_view utf8) {
  // The report text equals the path only when every byte decoded as UTF-8; otherwise the raw bytes
  // go out.
  if (utf8 == path) return {};
  return std::string(path);
}
#endif

}  // namespace brasq
