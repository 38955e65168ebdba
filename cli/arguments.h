#pragma once
// What the command line asks for.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archives/archive_options.h"
#include "platform/path_text.h"

namespace brasq::cli {

enum class OutputFormat { Text, Jsonl, Csv, Yara };

struct RunOptions {
  OutputFormat format = OutputFormat::Text;
  std::vector<PathText> paths;        // the PATH operands, in order; "-" is one image read from standard input
  PathText stdinName = PathText(1, PathChar('-'));  // the path that image is reported under
  std::optional<PathText> pathsFrom;  // the path list, when one was named
  bool pathsFromStdin = false;        // the list is standard input ("-")
  bool recursive = false;             // a folder's files are loaded, walked depth first
  unsigned jobs = 1;                  // worker threads; the parser's default is the number of cores
  bool archives = false;              // archives are opened and their members loaded from memory
  bool quiet = false;                 // no line on standard error for each path that did not load
  // The passwords (those given, else the default; UTF-8 on Windows, the bytes
  // given elsewhere) and the largest member.
  archives::ArchiveOptions archiveOptions;
  bool hashes = false;               // each record has the MD5, SHA-1 and SHA-256 of its file's bytes
  bool capabilities = false;         // the rules are matched and their capabilities shown
  std::vector<PathText> ruleFiles;   // rule files or folders of them, read beside the built-in rules
  bool builtinRules = true;          // the built-in rules are matched
  bool summary = false;                 // a summary of the run goes to standard error after the records
  std::optional<PathText> summaryFile;  // and, as JSON, to this file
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
    "Usage: brasquellotherin-cli [-f|--format text|jsonl|csv|yara] [--hashes] [-j|--jobs N] [-r|--recursive] [--paths-from FILE|-] "
    "[-a|--archives] [--password PW]... [--max-member-size BYTES] [-c|--capabilities] [--rules PATH]... "
    "[--no-builtin-rules] [--summary] [--summary-file FILE] [--stdin-name NAME] [-q|--quiet] [--] PATH...";
// Follows the usage line of a usage error.
inline constexpr std::string_view kHelpPointer = "Try 'brasquellotherin-cli --help' for the options.";
// The full --help text, usage line first.
std::string HelpText();

}  // namespace brasq::cli
