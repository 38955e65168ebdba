#pragma once
// Paths cross the command line in two directions: into the analysis as the
// system spells them, and out into reports as UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

#ifndef _WIN32
#include <climits>
#endif

#include "platform/path_text.h"

namespace brasq {

// The longest path Windows accepts, in UTF-16 units, its NUL not counted (the
// lengths of its strings are 16-bit byte counts); known in every build, for
// the logic of Windows programs tested natively.
inline constexpr std::size_t kLongestWindowsPath = 32767;

// The longest path the system accepts, in path characters, and the most bytes
// of UTF-8 that can spell one: 32,767 UTF-16 units on Windows (a unit comes from
// at most three bytes); elsewhere PATH_MAX bytes less the NUL that it counts.
#ifdef _WIN32
inline constexpr std::size_t kLongestPath = kLongestWindowsPath;
inline constexpr std::size_t kLongestPathUtf8 = 3 * kLongestPath;
#else
inline constexpr std::size_t kLongestPath = PATH_MAX - 1;
inline constexpr std::size_t kLongestPathUtf8 = kLongestPath;
#endif

// kLongestPath as a message tells it: "32767 UTF-16 units", "4095 bytes".
std::string LongestPathText();

// The path as UTF-8 text for a report. POSIX paths are bytes: they are read as
// UTF-8 and any byte that does not decode becomes U+FFFD, so every report stays
// valid UTF-8. Windows paths are UTF-16.
std::string PathToUtf8(PathView path);

// The path's own bytes, when its UTF-8 text `utf8` (from PathToUtf8) does not
// spell them exactly: bytes that are not UTF-8 on POSIX, an unpaired surrogate
// on Windows (as UTF-16LE). Empty when the text is exact.
std::string PathBytesUnlessUtf8(PathView path, std::string_view utf8);

// A line of a path list (UTF-8) as a path: the bytes themselves on POSIX, where
// the system takes bytes; decoded to UTF-16 on Windows.
PathText PathFromUtf8(std::string_view line);

}  // namespace brasq
