#pragma once
// The command line's exit statuses.

namespace brasq::cli {

inline constexpr int kExitLoaded = 0;      // every path loaded (or --help, --version)
inline constexpr int kExitNotLoaded = 1;   // a path was rejected or could not be loaded
inline constexpr int kExitUsage = 2;       // the arguments are wrong; nothing was run
inline constexpr int kExitIncomplete = 3;  // the run could not complete: its path list or its output failed
// The reader of standard output went away (a closed pipe, as under `| head`):
// the status a shell shows for a program that SIGPIPE ended, 128 + 13. The run
// stops quietly; on POSIX the program then ends by that very signal.
inline constexpr int kExitOutputClosed = 141;

}  // namespace brasq::cli
