#pragma once
// Paths cross the command line in two directions: into the analysis as the
// system spells them, and out into reports as UTF-8.
#include <string>
#include <string_view>

#include "platform/path_text.h"

namespace brasq::cli {

// The path as UTF-8 text for a report. POSIX paths are bytes: they are read as
// UTF-8 and any byte that does not decode becomes U+FFFD, so every report stays
// valid UTF-8. Windows paths are UTF-16.
std::string PathToUtf8(PathView path);

// A line of a path list (UTF-8) as a path: the bytes themselves on POSIX, where
// the system takes bytes; decoded to UTF-16 on Windows.
PathText PathFromUtf8(std::string_view line);

}  // namespace brasq::cli
