#pragma once
// The command-line front end as a function, so tests drive it in-process with
// in-memory streams and the program's entry points stay a few lines.
#include <iosfwd>
#include <span>

#include "platform/byte_stream.h"
#include "platform/path_text.h"

namespace brasq::cli {

// Runs the command line over `args` (the arguments after the program's name),
// writing the report to `out` and messages to `err`; `in` is read only for
// "--paths-from -" and the PATH "-". With `errIsTerminal`, a long run shows its
// progress on `err`; with `outIsTerminal`, each record is written at once rather
// than in blocks. Returns one of the exit statuses in cli/exit_status.h.
int RunCli(std::span<const PathText> args, ByteReader& in, ByteWriter& out, std::ostream& err,
           bool errIsTerminal = false, bool outIsTerminal = false);

}  // namespace brasq::cli
