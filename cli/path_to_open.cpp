/*
 * Only one definition compiles, chosen by _WIN32; only Windows strips quotes.
 */
#include "cli/path_to_open.h"

namespace brasq::cli {

#ifdef _WIN32
PathText PathToOpen(PathView given) { return WithoutQuotes(given); }
#else
PathText PathToOpen(PathView given) { return PathText(given); }
#endif

}  // namespace brasq::cli
