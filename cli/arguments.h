#pragma once
// What the command line asks for.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_text.h"

namespace brasq::cli {

enum class OutputFormat { Text, Jsonl, Csv };

// The most worker threads a run takes.
inline constexpr unsigned kMostJobs = 256;
// The password an archive of malware samples is by custom locked with.
inline constexpr std::string_view kDefaultPassword = "infected";
// The largest archive member loaded, unless the command line says otherwise.
inline constexpr std::uint64_t kDefaultMaxMemberSize = 256 * 1024 * 1024;

struct RunOptions {
  OutputFormat format = OutputFormat::Text;
  std::vector<PathText> paths;        // the PATH operands, in order; "-" is one image read from standard input
  std::optional<PathText> pathsFrom;  // the path list, when one was named
  bool pathsFromStdin = false;        // the list is standard input ("-")
  bool recursive = false;             // a folder's files are loaded, walked depth first
  unsigned jobs = 1;                  // worker threads; the parser's default is the number of cores
  bool archives = false;              // archives are opened and their members loaded from memory
  // The passwords tried on an encrypted member, in order: those given, or kDefaultPassword alone.
  // UTF-8 on Windows, the bytes given elsewhere.
  std::vector<std::string> passwords{std::string(kDefaultPassword)};
  std::uint64_t maxMemberSize = kDefaultMaxMemberSize;  // bytes; a larger member is not loaded
};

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
    "Usage: brasquellotherin-cli [-f|--format text|jsonl|csv] [-j|--jobs N] [-r|--recursive] [--paths-from FILE|-] "
    "[-a|--archives] [--password PW]... [--max-member-size BYTES] [--] PATH...";
// Follows the usage line of a usage error.
inline constexpr std::string_view kHelpPointer = "Try 'brasquellotherin-cli --help' for the options.";
// The full --help text, usage line first.
std::string HelpText();

}  // namespace brasq::cli
