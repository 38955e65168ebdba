#pragma once
// What the command line asks for.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_text.h"
#include "record/yara_rule.h"
#include "scan/path_globs.h"
#include "scan/scan_options.h"

namespace brasq::cli {

enum class OutputFormat { Text, Jsonl, Csv, Yara };

struct RunOptions {
  OutputFormat format = OutputFormat::Text;
  record::YaraMinimum yaraMinimum;    // how many of its names a YARA rule asks for
  std::vector<PathText> paths;        // the PATH operands, in order; "-" is one image read from standard input
  PathText stdinName = PathText(1, PathChar('-'));  // the path that image is reported under
  std::optional<PathText> pathsFrom;  // the path list, when one was named
  bool pathsFromStdin = false;        // the list is standard input ("-")
  bool recursive = false;             // a folder's files are loaded, walked depth first
  scan::PathGlobs globs;              // which files of the walks and lines of the list are loaded
  unsigned jobs = 1;                  // worker threads; the parser's default is the number of cores
  bool quiet = false;                 // no line on standard error for each path that did not load
  // How each path is loaded: with --archives, the archives' passwords (those
  // given, else the default; UTF-8 on Windows, the bytes given elsewhere) and
  // largest member; with --hashes, the digests. The run adds the rule set and
  // whether the declare hash is worked out.
  scan::ScanOptions scan;
  bool capabilities = false;         // the rules are matched and their capabilities shown
  std::vector<PathText> ruleFiles;   // rule files or folders of them, read beside the built-in rules
  bool builtinRules = true;          // the built-in rules are matched
  bool strictRules = false;          // a rule using a feature this tool cannot evaluate is a fault, not skipped
  std::optional<PathText> compiledRules;  // --compile-rules: the file the rules given are compiled into
  bool compileBuiltinRules = false;       // --with-builtin-rules: the built-in rules go into that file too
  bool summary = false;                 // a summary of the run goes to standard error after the records
  std::optional<PathText> summaryFile;  // and, as JSON, to this file
};

// Run: load the paths. ListRules: write the rule set (--list-rules) instead;
// CheckRules: match the examples of the rule files given (--check-rules);
// CompileRules: write the rules given into one compiled file (--compile-rules).
enum class Action { Run, Help, Version, UsageError, ListRules, CheckRules, CompileRules };

struct ParsedArguments {
  Action action = Action::Run;
  RunOptions options;
  std::string problem;  // UTF-8, for a usage error
};

// `args` are the arguments after the program's name.
ParsedArguments ParseArguments(std::span<const PathText> args);

inline constexpr std::string_view kProgramName = "brasquellotherin-cli";
// The usage line, made from the option table: the options this build has.
std::string UsageText();
// Follows the usage line of a usage error.
inline constexpr std::string_view kHelpPointer = "Try 'brasquellotherin-cli --help' for the options.";
// The full --help text, usage line first.
std::string HelpText();

}  // namespace brasq::cli
