#include "cli/arguments.h"

#include "cli/path_utf8.h"

namespace brasq::cli {
namespace {

std::optional<OutputFormat> FormatNamed(std::string_view name) {
  if (name == "text") return OutputFormat::Text;
  if (name == "jsonl") return OutputFormat::Jsonl;
  if (name == "csv") return OutputFormat::Csv;
  return std::nullopt;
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
  bool formatSeen = false;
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

    // --name VALUE or --name=VALUE
    const std::size_t equals = text.find('=');
    const std::string name = text.substr(0, equals);
    if (name != "--format" && name != "--paths-from") return UsageError("unknown option '" + text + "'");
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
