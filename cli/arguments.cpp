#include "cli/arguments.h"

#include <algorithm>
#include <thread>

#include "cli/path_utf8.h"

namespace brasq::cli {
namespace {

std::optional<OutputFormat> FormatNamed(std::string_view name) {
  if (name == "text") return OutputFormat::Text;
  if (name == "jsonl") return OutputFormat::Jsonl;
  if (name == "csv") return OutputFormat::Csv;
  return std::nullopt;
}

std::optional<unsigned> JobsNamed(std::string_view text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  unsigned jobs = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    jobs = jobs * 10 + static_cast<unsigned>(c - '0');
  }
  if (jobs < 1 || jobs > kMostJobs) return std::nullopt;
  return jobs;
}

// The long name of an option that takes a value, for its short form too.
std::string LongName(const std::string& name) {
  if (name == "-f") return "--format";
  if (name == "-j") return "--jobs";
  return name;
}

ParsedArguments UsageError(std::string problem) {
  ParsedArguments parsed;
  parsed.action = Action::UsageError;
  parsed.problem = std::move(problem);
  return parsed;
}

}  // namespace

std::string HelpText() {
  static constexpr std::string_view kDetails =
      "\n"
      "Lists the DLL functions that Visual Basic 6 images (exe, dll, ocx) declare\n"
      "with Declare ... Lib, one row a function, in the order of the image's table.\n"
      "\n"
      "  --format text       (default) the function name padded to 50 characters,\n"
      "                      then the library; with two or more paths, each loaded\n"
      "                      file's rows follow a line \"==> PATH <==\" and a blank\n"
      "                      line separates files\n"
      "  --format jsonl      one JSON object a path, in input order:\n"
      "                      {\"path\", \"status\": \"ok\"|\"rejected\"|\"error\",\n"
      "                      \"imports\": [{\"function\", \"library\"}, ...]},\n"
      "                      \"declhash\" for a loaded path (null without rows),\n"
      "                      \"message\" and \"reason\" for a path that did not load\n"
      "  --format csv        RFC 4180 with the header\n"
      "                      path,function,library,declhash and one record a\n"
      "                      function\n"
      "  -f FORMAT           the same as --format FORMAT\n"
      "  -j, --jobs N        load N files at a time on N threads (1 to 256; the\n"
      "                      default is the number of processors); the output is\n"
      "                      the same, in input order, whatever N\n"
      "  -r, --recursive     a PATH that is a folder loads its regular files, in\n"
      "                      the byte order of their names, depth first;\n"
      "                      symbolic links to folders are not followed\n"
      "  --paths-from FILE   also load the paths listed in FILE, one a line (a\n"
      "                      trailing CR is dropped, empty lines are skipped; on\n"
      "                      Windows the lines are read as UTF-8); \"-\" reads\n"
      "                      standard input; these paths come after the PATH\n"
      "                      operands, and are read as the run goes\n"
      "  --                  every later argument is a PATH, even one starting with -\n"
      "  -h, --help          show this help and exit\n"
      "  --version           show the version and exit\n"
      "\n"
      "On Windows, double quotes in a path are removed before it is opened;\n"
      "elsewhere, where a file name may hold one, a path is used as given. Output\n"
      "is UTF-8 and is written as each file finishes. A path that is not loaded\n"
      "gets \"PATH: MESSAGE\" on standard error, and the run goes on. A list line\n"
      "longer than the longest path the system accepts is reported as an error,\n"
      "cut short. In text output and on standard error, control characters are\n"
      "written as escapes (\\n, \\t, \\x1b, \\u009b ...) and a backslash as \\\\.\n"
      "\n"
      "Exit status: 0 when every path loaded, 1 when any was rejected or failed,\n"
      "2 on a usage error, 3 when the run could not complete (the path list\n"
      "could not be opened or read to its end, or standard output failed). When\n"
      "the reader of standard output goes away (a closed pipe), the run stops\n"
      "quietly with 141, the status of a program that SIGPIPE ended.\n";
  return std::string(kUsageLine) + "\n" + std::string(kDetails);
}

ParsedArguments ParseArguments(std::span<const PathText> args) {
  ParsedArguments parsed;
  RunOptions& options = parsed.options;
  options.jobs = std::clamp(std::thread::hardware_concurrency(), 1u, kMostJobs);
  bool formatSeen = false;
  bool jobsSeen = false;
  bool optionsEnded = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const PathText& arg = args[i];
    const std::string text = PathToUtf8(arg);
    // A lone "-" is an ordinary operand, as in most tools.
    if (optionsEnded || text.size() < 2 || text[0] != '-') {
      options.paths.push_back(arg);
      continue;
    }
    if (text == "--") {
      optionsEnded = true;
      continue;
    }
    if (text == "--help" || text == "-h") {
      parsed.action = Action::Help;
      return parsed;
    }
    if (text == "--version") {
      parsed.action = Action::Version;
      return parsed;
    }
    if (text == "--recursive" || text == "-r") {
      options.recursive = true;
      continue;
    }

    // --name VALUE or --name=VALUE; -n VALUE
    const bool isLong = text.starts_with("--");
    const std::size_t equals = isLong ? text.find('=') : std::string::npos;
    const std::string name = LongName(text.substr(0, equals));
    if (name != "--format" && name != "--paths-from" && name != "--jobs") {
      return UsageError("unknown option '" + text + "'");
    }
    PathText value;
    if (equals != std::string::npos) {
      value = arg.substr(arg.find(PathChar('=')) + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return UsageError("option '" + name + "' needs a value");
    }

    if (name == "--format") {
      if (formatSeen) return UsageError("option '--format' given twice");
      const std::string formatName = PathToUtf8(value);
      const std::optional<OutputFormat> format = FormatNamed(formatName);
      if (!format) return UsageError("unknown format '" + formatName + "' (text, jsonl or csv)");
      options.format = *format;
      formatSeen = true;
    } else if (name == "--jobs") {
      if (jobsSeen) return UsageError("option '--jobs' given twice");
      const std::string jobsText = PathToUtf8(value);
      const std::optional<unsigned> jobs = JobsNamed(jobsText);
      if (!jobs)
        return UsageError("option '--jobs' takes a number from 1 to " + std::to_string(kMostJobs) + ", not '" +
                          jobsText + "'");
      options.jobs = *jobs;
      jobsSeen = true;
    } else {
      if (options.pathsFrom) return UsageError("option '--paths-from' given twice");
      if (value.empty()) return UsageError("option '--paths-from' needs a file name");
      options.pathsFromStdin = PathToUtf8(value) == "-";
      options.pathsFrom = std::move(value);
    }
  }

  if (options.paths.empty() && !options.pathsFrom) return UsageError("no path given");
  return parsed;
}

}  // namespace brasq::cli
