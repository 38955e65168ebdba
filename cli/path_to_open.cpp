#include "cli/path_to_open.h"

#include "analysis/strip_quotes.h"

namespace brasq::cli {

#ifdef _WIN32
PathText PathToOpen(PathView given) {
  PathText path(given);
  StripQuotes(path);
  return path;
}
#else
PathText PathToOpen(PathView given) { return PathText(given); }
#endif

}  // namespace brasq::cli
