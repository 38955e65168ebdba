#pragma once
// Runs the command line in-process over fake standard streams.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "cli/arguments.h"
#include "cli/run_cli.h"
#include "tests/cli/fake_streams.h"
#include "tests/cli/work_dir.h"

namespace brasq::cli::testing {

struct RunResult {
  int exitCode;
  std::string out;
  std::string err;
};

// With BRASQ_RECORDS_DIR set, the jsonl records of every run are also kept in
// that folder, a file for each test process, so that the test command can
// check each record the tests make against docs/record.schema.json
// (scripts/validate_records.py FOLDER).
inline void KeepRecords(const std::vector<PathText>& args, const std::string& out) {
  static const char* const folder = std::getenv("BRASQ_RECORDS_DIR");
  if (folder == nullptr || *folder == '\0') return;
  const ParsedArguments parsed = ParseArguments(args);
  if (parsed.action != Action::Run || parsed.options.format != OutputFormat::Jsonl) return;
  // A record cut short by a failing output is no record.
  const std::size_t end = out.rfind('\n');
  if (end == std::string::npos) return;
#ifdef _WIN32
  const int process = ::_getpid();
#else
  const int process = ::getpid();
#endif
  const std::filesystem::path file = std::filesystem::path(folder) / ("records-" + std::to_string(process) + ".jsonl");
  std::ofstream(file, std::ios::binary | std::ios::app).write(out.data(), static_cast<std::streamsize>(end + 1));
}

inline RunResult RunWith(const std::vector<PathText>& args, ByteReader& in, FakeOutput& out) {
  std::ostringstream err;
  const int exitCode = RunCli(args, in, out, err);
  KeepRecords(args, out.Text());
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

// The system's words for an error, as the run's messages give them.
inline std::string Reason(std::errc error) { return std::make_error_code(error).message(); }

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
