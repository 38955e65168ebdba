// Entry points of brasquellotherin-cli: the arguments in the system's own path
// characters (bytes on POSIX, UTF-16 through wmain on Windows) go to RunCli,
// with standard input and output as the system hands them over.
#include <csignal>
#include <iostream>
#include <vector>

#include "cli/exit_status.h"
#include "cli/run_cli.h"
#include "platform/byte_stream.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#endif

namespace {

template <typename Char>
int Run(int argc, Char** argv) {
  const std::vector<brasq::PathText> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto in = brasq::StandardInputReader();
  const auto out = brasq::StandardOutputWriter();
  const int status = brasq::cli::RunCli(args, *in, *out, std::cerr, brasq::StandardErrorIsTerminal(),
                                           brasq::StandardOutputIsTerminal());
#ifdef SIGPIPE
  // A closed pipe reached us as an error only because SIGPIPE was ignored; end
  // by that signal all the same, as any Unix tool ends under `| head`.
  if (status == brasq::cli::kExitOutputClosed) {
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
  }
#endif
  return status;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  // The output is UTF-8 with LF (CSV writes its own CR LF), and a path list is
  // read byte for byte: no text-mode translation on any of the three streams.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return Run(argc, argv);
}
#else
int main(int argc, char** argv) { return Run(argc, argv); }
#endif
