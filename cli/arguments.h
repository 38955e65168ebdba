#pragma once
// What the command line asks for.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_text.h"

namespace brasq::cli {

enum class OutputFormat { Text, Jsonl, Csv };

struct RunOptions {
  OutputFormat format = OutputFormat::Text;
  std::vector<PathText> paths;       // the PATH operands, in order
  std::optional<PathText> pathsFrom;  // the path list, when one was named
  bool pathsFromStdin = false;        // the list is standard input ("-")
  bool recursive = false;             // a folder's files are loaded, walked depth first
  unsigned jobs = 1;                  // worker threads; the parser's default is the number of cores
};

// The most worker threads a run takes.
inline constexpr unsigned kMostJobs = 256;

enum class Action { Run, Help, Version, UsageError };

struct ParsedArguments {
  Action action = Action::Run;
  RunOptions options;
  std::string problem;  // UTF-8, for a usage error
};

// `args` are the arguments after the program's name.
ParsedArguments ParseArguments(std::span<const PathText> args);

inline constexpr std::string_view kProgramName = "brasquellotherin-cli";
inline constexpr std::string_view kUsageLine =
    "usage: brasquellotherin-cli [-f|--format text|jsonl|csv] [-j|--jobs N] [-r|--recursive] [--paths-from FILE|-] [--] PATH...";
// The full --help text, usage line first.
std::string HelpText();

}  // namespace brasq::cli
