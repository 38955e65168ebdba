#pragma once
#include "platform/path_text.h"

namespace brasq::cli {

// The path the command line opens for a path it was given. On Windows a file
// name cannot hold a double quote, so quotes there can only be quoting and are
// removed, as the window removes them. Elsewhere a quote is an ordinary
// character of a name, and the path is used exactly as given: removing it
// would open another file and report its declares under this one's name.
PathText PathToOpen(PathView given);

}  // namespace brasq::cli
