/*
 * Converts paths to and from UTF-8: Windows through UTF-16, POSIX as bytes.
 */
#include "cli/path_utf8.h"

#include "cli/utf8.h"

namespace brasq::cli {

#ifdef _WIN32
// wchar_t holds UTF-16 code units on Windows.
std::string PathToUtf8(PathView path) { return Utf8FromUtf16(std::u16string(path.begin(), path.end())); }

PathText PathFromUtf8(std::string_view line) {
  const std::u16string wide = Utf16FromUtf8(line);
  // Each UTF-16 unit is copied into a path character one for one.
  return PathText(wide.begin(), wide.end());
}
#else
std::string PathToUtf8(PathView path) { return Utf8FromBytes(path); }

PathText PathFromUtf8(std::string_view line) { return PathText(line); }
#endif

}  // namespace brasq::cli
