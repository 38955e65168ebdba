// Entry points of brasquellotherin-cli: the arguments in the system's own path
// characters (bytes on POSIX, UTF-16 through wmain on Windows) go to RunCli.
#include <iostream>
#include <vector>

#include "cli/run_cli.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#endif

namespace {

template <typename Char>
int Run(int argc, Char** argv) {
  // Every line is flushed when its file is done; no need to keep stdio in step.
  std::ios::sync_with_stdio(false);
  const std::vector<brasq::PathText> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return brasq::cli::RunCli(args, std::cin, std::cout, std::cerr);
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
