#pragma once
// The command-line front end as a function, so tests drive it in-process with
// string streams and the program's entry points stay a few lines.
#include <iosfwd>
#include <span>

#include "platform/path_text.h"

namespace brasq::cli {

// Runs the command line over `args` (the arguments after the program's name),
// writing the report to `out` and messages to `err`; `in` is read only for
// "--paths-from -". Returns the exit status: 0 when every path loaded, 1 when
// any was rejected or failed, 2 on a usage error.
int RunCli(std::span<const PathText> args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace brasq::cli
