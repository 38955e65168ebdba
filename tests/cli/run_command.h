#pragma once
// Runs the command line in-process over fake standard streams.
#include <algorithm>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "tests/cli/fake_streams.h"
#include "tests/cli/work_dir.h"

namespace brasq::cli::testing {

struct RunResult {
  int exitCode;
  std::string out;
  std::string err;
};

inline RunResult RunWith(const std::vector<PathText>& args, ByteReader& in, FakeOutput& out) {
  std::ostringstream err;
  const int exitCode = RunCli(args, in, out, err);
  return {exitCode, out.Text(), err.str()};
}

inline std::vector<PathText> Args(const std::vector<std::string>& utf8Args) {
  std::vector<PathText> args;
  for (const std::string& arg : utf8Args) args.push_back(Arg(arg));
  return args;
}

// `input` is standard input, for "--paths-from -".
inline RunResult RunCommand(const std::vector<std::string>& utf8Args, const std::string& input = "") {
  FakeInput in(input);
  FakeOutput out;
  return RunWith(Args(utf8Args), in, out);
}

inline std::string Str(std::string_view text) { return std::string(text); }

// A run of the command line and everything it must give.
struct CommandCase {
  const char* name;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int exitCode;
};

// Runs each case with `input` as standard input and expects its exact output,
// messages and exit status.
inline void ExpectCommands(std::span<const CommandCase> cases, const std::string& input = "") {
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = RunCommand(c.args, input);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitCode, c.exitCode);
  }
}

// One text row as the report lays it out, for names without wide characters.
inline std::string TextRow(const std::string& function, const std::string& library) {
  return function + std::string(std::max<std::size_t>(function.size() + 1, 50) - function.size(), ' ') + library + "\n";
}

}  // namespace brasq::cli::testing
