/*
 * Turns the program's arguments into ParsedArguments: each argument becomes parser text, Describe
 * registers every option on a CLI11 app (writing straight into RunOptions or, where a value needs
 * converting, into Texts), the app parses, and ParseArguments then moves Texts into RunOptions and
 * checks how the options combine. Describe must run before parsing, and HelpText and UsageText
 * call it on throwaway options, so help, usage line and parser all come from the same definitions.
 * After parsing, the checks run in a fixed order and the first conflict found returns a UsageError
 * holding its message.
 */
#include "cli/arguments.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <limits>
#include <variant>

#include "archives/archive_reader.h"
#include "capabilities/rule_files.h"
#include "cli/exit_status.h"
#include "cli/run_summary.h"
#include "platform/utf8.h"
#include "record/fixed_width_row.h"
#include "record/yara_rule.h"
#include "platform/worker_threads.h"

namespace brasq::cli {
namespace {

// The parser takes text: the bytes given on POSIX, WTF-8 on Windows, so that a
// path turns back into exactly the UTF-16 it arrived as, even one that is not
// valid UTF-16 (it still names a file).
std::string ArgumentText(PathView arg) {
#ifdef _WIN32
  // On Windows each UTF-16 unit is copied into a u16string and turned into WTF-8 text.
  // PathFromArgument reverses this after parsing, so a path keeps its exact units.
  return Wtf8FromUtf16(std::u16string(arg.begin(), arg.end()));
#else
  // On POSIX the argument's bytes are already the parser's text and are copied unchanged.
  return std::string(arg);
#endif
}

// Every value that names a file (PATH, --paths-from, --rules, --summary-file, --compile-rules,
// --stdin-name) goes through here after parsing. This makes it the inverse of ArgumentText for
// that value.
PathText PathFromArgument(std::string_view text) {
#ifdef _WIN32
  const std::u16string wide = Utf16FromWtf8(text);
  return PathText(wide.begin(), wide.end());
#else
  return PathText(text);
#endif
}

// CLI11 reads a number as C's strtoull does (0x10 is 16, 010 is 8, -1 the
// largest value); a count here is decimal digits within its range. The text
// is left as the plain number, which CLI11 then converts.
CLI::Validator DecimalIn(std::uint64_t low, std::uint64_t high) {
  // from_chars takes no sign, prefix or space, and it stops at the first non-digit. So "0x10"
  // stops at 'x' and fails the stop != end test, "-1" is an error, and a value past 2^64-1 returns
  // result_out_of_range. A bound is checked only after a clean read: with low 1, "0" fails.
  return CLI::Validator(
      [low, high](std::string& text) -> std::string {
        std::uint64_t value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        // The error text names the range and repeats what was given, for example "takes a whole
        // number from 1 to N, not '0x10'".
        if (text.empty() || error != std::errc() || stop != end || value < low || value > high) {
          return "takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" +
                 text + "'";
        }
        // Leading zeros are dropped here: "010" is written back as "10", so CLI11's own
        // strtoull-style conversion cannot read it as octal 8.
        text = std::to_string(value);
        return {};
      },
      "", "decimal");
}

// Rejects an empty file name, such as the empty value that ParseArguments splits out of
// "--rules=".
const CLI::Validator kNotEmpty(
    [](std::string& text) -> std::string { return text.empty() ? "needs a file name" : std::string(); }, "",
    "not empty");

// The values that become RunOptions only once parsed: the format by its name,
// the paths as the parser's text, the passwords apart from their default.
struct Texts {
  // Holds the option's text until after parsing. IsMember limits it to one of kFormatNames, so the
  // ternary in ParseArguments sees only these names.
  std::string format = "text";
  bool listRules = false;
  bool checkRules = false;
  std::string compiledRules;
  std::vector<std::string> paths;
  std::string pathsFrom;
  std::string stdinName;
  bool archives = false;
  archives::ArchiveOptions archiveOptions;  // its passwords apart from their default
  // Kept apart from archiveOptions so that an empty list never replaces the default passwords in
  // ArchiveOptions.
  std::vector<std::string> passwords;
  std::vector<std::string> ruleFiles;
  std::string summaryFile;
  std::string yaraMinimum;
  std::vector<std::string> globs;
};

// One list serves both the IsMember check and the "text|jsonl|csv|yara" value shown in the usage
// line, so the two cannot disagree.
constexpr const char* kFormatNames[] = {"text", "jsonl", "csv", "yara"};

// The usage line, made from the options as Describe adds them, in its order:
// each option with its value's name, those that may be given again followed
// by "...". An option the build has not is parsed (its usage error says so)
// and its help says so, but it is not named here.
class UsageLine {
 public:
  // `value` names the option's value where its type name does not say it all.
  CLI::Option* Add(CLI::Option* option, std::string value = {}, bool repeated = false) {
    // The short names come first and then the long ones, joined by '|'. For example, -j,--jobs
    // with type name N adds " [-j|--jobs N]".
    std::string names;
    for (const std::string& name : option->get_snames()) names += "-" + name + "|";
    for (const std::string& name : option->get_lnames()) names += "--" + name + "|";
    // Drops the '|' left after the last name.
    names.pop_back();
    // A flag has type size 0 and so gets no value name. An option whose type name was set (FORMAT,
    // N, FILE ...) shows it unless `value` overrides it, as "FORMAT|-" does for --paths-from...
    // that is, "FILE|-".
    if (value.empty() && option->get_type_size() != 0) value = option->get_type_name();
    // A repeatable option is marked "..." outside its brackets, for example " [-g|--glob
    // GLOB]...".
    text_ += " [" + names + (value.empty() ? "" : " " + value) + "]" + (repeated ? "..." : "");
    return option;
  }
  // Marks in the help an option this build has not got (and leaves it out of
  // the usage line). It stays in its group: CLI11 names an option without one
  // nowhere, not even in its errors.
  static void Absent(CLI::Option* option) { option->description(option->get_description() + "\n(not in this build)"); }

  // The operands always come last, after the options in the order they were added, with "[--]" to
  // show where options end.
  std::string Text() const { return "Usage: " + std::string(kProgramName) + text_ + " [--] PATH..."; }

 private:
  std::string text_;
};

// --help as this program has always laid it out: the usage line first, then
// what it does, the options, and the notes.
class HelpFormatter final : public CLI::Formatter {
 public:
  // Sets the option-name column of the help to 24 characters.
  explicit HelpFormatter(std::string usage) : usage_(std::move(usage)) { column_width(24); }
  // Replaces CLI11's layout: usage line, description, positionals, groups, then footer. The name
  // argument is not used.
  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode mode) const override {
    return usage_ + "\n\n" + app->get_description() + make_positionals(app) + make_groups(app, mode) + "\n" +
           make_footer(app);
  }
  // A positional is shown by its name alone. An option's names are shown as CLI11 joins them, with
  // ", " put in place of each ",".
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    return positional ? option->get_name(true, false)
                      : CLI::detail::find_and_replace(option->get_name(false, true), ",", ", ");
  }

 private:
  std::string usage_;
};

// Shown in --help right after the usage line, as app->get_description().
constexpr const char* kDescription =
    "Lists the DLL functions that Visual Basic 6 images (exe, dll, ocx) declare\n"
    "with Declare ... Lib, one row a function, in the order of the image's table.\n";

// The notes after the options, the exit statuses spelled from their constants.
std::string Notes() {
  // Exit statuses are written from their constants, so the help text follows any change to them.
  const auto status = [](int value) { return std::to_string(value); };
  // Becomes the help's footer through app.footer in Describe.
  return "Every argument that does not start with \"-\" is a PATH, also on Windows\n"
         "one that starts with \"/\". On Windows, double quotes in a path are\n"
         "removed before it is opened;\n"
         "elsewhere, where a file name may hold one, a path is used as given. Output\n"
         "is UTF-8 and is written as each file finishes. A path that is not loaded\n"
         "gets \"PATH: MESSAGE\" on standard error (unless -q), and the run goes\n"
         "on. A list line longer than the longest path the system accepts is\n"
         "reported as an error, cut short. In text output and on standard error,\n"
         "control characters are written as escapes (\\n, \\t, \\x1b, \\u009b,\n"
         "\\u202e ...) and a backslash as \\\\.\n"
         "\n"
         "Exit status: " + status(kExitLoaded) + " when every path loaded, " + status(kExitNotLoaded) +
         " when any was rejected or failed,\n" + status(kExitUsage) + " on a usage error, " +
         status(kExitIncomplete) + " when the run could not complete (the path list\n"
         "could not be opened or read to its end, or standard output, the\n"
         "summary file or the file of --compile-rules could not be written).\n"
         "When the reader of standard output goes away (a closed pipe), the run\n"
         "stops quietly with " + status(kExitOutputClosed) + ", the status of a program that SIGPIPE ended.\n";
}

// The options, documented as --help shows them, in the order of the usage
// line; each writes into `options` or, for those that need turning into their
// field, into `texts`. Gives the usage line.
std::string Describe(CLI::App& app, RunOptions& options, Texts& texts) {
  // A path from the drive's root, and every path under Wine, starts with "/".
  app.allow_windows_style_options(false);
  // Every option below must be added here, before parse or help, or it neither parses nor shows in
  // the help or usage line.
  app.description(kDescription);
  app.footer(Notes());
  // Help and version are raised by CLI11 as exceptions during parse. ParseArguments turns them
  // into Action::Help and Action::Version.
  app.set_help_flag("-h,--help", "show this help and exit");
  app.set_version_flag("--version", std::string(), "show the version and exit");
  UsageLine usage;

  // PATH is positional and is left out of UsageLine: Text() appends "[--] PATH..." itself. The
  // empty type name keeps a type out of its help line.
  app.add_option("PATH", texts.paths,
                 "a file to load; - reads one image from standard input\n"
                 "(and may then not be the --paths-from list too)")
      ->type_name("");
  // Builds "text|jsonl|csv|yara" for the usage line.
  std::string formats;
  for (const char* name : kFormatNames) formats += (formats.empty() ? "" : "|") + std::string(name);
  // The empty description on IsMember keeps CLI11 from printing the set of names in the help
  // again.
  usage.Add(app.add_option("-f,--format", texts.format,
                           "text (the default): the function name padded to " +
                               std::to_string(record::kFunctionFieldWidth) + "\n"
                               "characters, then the library, or \"(no declares)\";\n"
                               "with two or more PATHs, -r, --paths-from or -a, each\n"
                               "loaded file's rows follow a line \"==> PATH <==\" and a\n"
                               "blank line separates files;\n"
                               "jsonl: one JSON object a path, in input order:\n"
                               "{\"path\", \"status\": \"ok\"|\"rejected\"|\"error\",\n"
                               "\"declares\": [{\"function\", \"library\"}, ...]},\n"
                               "\"declhash\" and \"declset\" for a loaded path (null\n"
                               "without rows), \"message\" and \"reason\" for a path\n"
                               "that did not load;\n"
                               "csv: RFC 4180 with the header path,function,library,\n"
                               "declhash,declset,status,reason and one record a row,\n"
                               "or one without names for a path that did not load or\n"
                               "declares nothing;\n"
                               "yara: for each loaded image declaring two functions or\n"
                               "more, a YARA rule vb6_declares_DECLHASH matching VB\n"
                               "images that hold all of its function names (one rule\n"
                               "a declare hash), else a comment saying why it has none")
                ->check(CLI::IsMember(std::vector<std::string>(std::begin(kFormatNames), std::end(kFormatNames)))
                            .description(""))
                ->type_name("FORMAT"),
            formats);
  // Kept as text, because its meaning is checked only after parsing, together with --format. See
  // ReadYaraMinimum in ParseArguments.
  usage.Add(app.add_option("--yara-min", texts.yaraMinimum,
                           "with --format yara, a rule matches a file holding at\n"
                           "least N of its names, or that share of them (0.8:\n"
                           "four fifths, rounded up) instead of all")
                ->type_name("N|SHARE"));
  // disable_flag_override makes a value such as "--hashes=false" a parse error rather than a way
  // of turning the flag off.
  usage.Add(app.add_flag("--hashes", options.scan.digests,
                         "also give the MD5, SHA-1 and SHA-256 of each file's\n"
                         "bytes (an archive member's, standard input's), which\n"
                         "reads every file whole: jsonl \"md5\", \"sha1\",\n"
                         "\"sha256\"; csv last columns; text a line \"sha256: HEX\"\n"
                         "under the heading")
                ->disable_flag_override());
  usage.Add(app.add_flag("--project", options.scan.project,
                         "also give each loaded image's project facts (its\n"
                         "names, p-code or native, objects, ActiveX components):\n"
                         "jsonl \"project\" after \"declhash\"; text lines\n"
                         "under the heading; csv a last column, the project's\n"
                         "name")
                ->disable_flag_override());
  // DecimalIn limits -j to 1..kMostWorkers. The default is set in ParseArguments before Describe,
  // so a given -j replaces it.
  usage.Add(app.add_option("-j,--jobs", options.jobs,
                           "load N files at a time on N threads (1 to " + std::to_string(kMostWorkers) + "; the\n"
                           "default is the number of processors); the output is\n"
                           "the same, in input order, whatever N")
                ->transform(DecimalIn(1, kMostWorkers))
                ->type_name("N"));
  usage.Add(app.add_flag("-r,--recursive", options.recursive,
                         "a PATH that is a folder loads its regular files, in\n"
                         "the byte order of their names, depth first; symbolic\n"
                         "links to folders are not followed")
                ->disable_flag_override());
  // The check rejects "--paths-from=" with an empty name. "-" is told apart only after parsing.
  usage.Add(app.add_option("--paths-from", texts.pathsFrom,
                           "also load the paths listed in FILE, one a line (a\n"
                           "trailing CR is dropped, empty lines are skipped; on\n"
                           "Windows the lines are read as UTF-8); \"-\" reads\n"
                           "standard input; these paths come after the PATH\n"
                           "operands, and are read as the run goes")
                ->check(kNotEmpty)
                ->type_name("FILE"),
            "FILE|-");

  // allow_extra_args(false) takes one value for each -g. In "-g '*.exe' a.exe", a.exe stays a
  // PATH. Repeats gather in order, and PathGlobs::Parse turns them into one set after parsing.
  usage.Add(app.add_option("-g,--glob", texts.globs,
                           "load only the files of -r walks and --paths-from\n"
                           "lists that GLOB matches; '!' first leaves them out\n"
                           "instead. Repeat it for more: the last that matches\n"
                           "decides. Matched on the path from the folder walked\n"
                           "(a list's path as written), a GLOB without '/' on the\n"
                           "name alone; * ? [a-z] within a name, ** across folders,\n"
                           "a final / for folders (PATH operands are always loaded)")
                ->type_name("GLOB")
                ->option_text("GLOB")
                ->allow_extra_args(false),
            {}, /*repeated=*/true);

  // The three archive options are added in every build, so the parser knows them either way.
  // Keeping them in one array lets a single branch add them to the usage line or mark all three
  // absent.
  constexpr const char* kArchives = "Archives";
  // -a only chooses whether the archive options are used at all. --password and --max-member-size
  // are parsed into Texts either way, but ParseArguments moves them into RunOptions only when -a
  // is given.
  CLI::Option* const archives[] = {
      app.add_flag("-a,--archives", texts.archives,
                   "a PATH whose content is an archive (zip, 7z, tar, each\n"
                   "maybe compressed, or one gzip, bzip2 or xz file)\n"
                   "loads each of its members from memory as\n"
                   "ARCHIVE!MEMBER, archives in it too, " + std::to_string(archives::kDeepestArchive) +
                       " deep at most;\n"
                       "nothing is written to disk")
          ->disable_flag_override()
          ->group(kArchives),
      app.add_option("--password", texts.passwords,
                     "a password to try on an encrypted member; repeat it\n"
                     "for more, tried in order (default: " + std::string(archives::kDefaultPassword) + ")")
          ->type_name("PW")
          ->option_text("PW")  // one value a time, though the field holds many
          ->allow_extra_args(false)
          ->group(kArchives),
      app.add_option("--max-member-size", texts.archiveOptions.maxMemberSize,
                     "the most bytes of a member held in memory, the\n"
                     "archives that hold it included; a larger member is an\n"
                     "error record (default: " + std::to_string(archives::kDefaultMaxMemberSize) + ", " +
                         std::to_string(archives::kDefaultMaxMemberSize >> 20) + " MiB). A PATH's\n"
                         "members decompress to " + std::to_string(archives::kDecompressedPerLargestMember) +
                         " times it at most")
          ->transform(DecimalIn(1, std::numeric_limits<std::uint64_t>::max()))
          ->type_name("BYTES")
          ->group(kArchives)};
  // Without an archive library the options stay parseable but are left out of the usage line. A
  // given -a is then rejected after parsing with its own message.
  if (archives::ReadsArchives()) {
    usage.Add(archives[0]);
    usage.Add(archives[1], {}, /*repeated=*/true);
    usage.Add(archives[2]);
  } else {
    for (CLI::Option* option : archives) UsageLine::Absent(option);
  }

  // The capability options share one group in the help. The usage line lists --list-rules before
  // the rest of them.
  constexpr const char* kCapabilities = "Capabilities";
  usage.Add(app.add_flag("-c,--capabilities", options.capabilities,
                         "also show what the declares say each file can do: the\n"
                         "rules that fire, with their ATT&CK and MBC ids (text: a\n"
                         "line \"capability: RULE (NAMESPACE) [IDS]\" after the\n"
                         "rows; jsonl: \"capabilities\" after declhash; csv: a last\n"
                         "column, the rules each row took part in; those\n"
                         "no declare took part in on a row without a function)")
                ->disable_flag_override()
                ->group(kCapabilities));
  // Collected in an array because they are added to the usage line only after --list-rules;
  // --rules first, as repeatable.
  CLI::Option* const ruleFiles[] = {
      app.add_option("--rules", texts.ruleFiles,
                     "a rule file, a compiled rule file (--compile-rules) or\n"
                     "a folder of *.yml rule files, matched beside the\n"
                     "built-in rules; repeat it for more; implies\n"
                     "--capabilities. A faulty rule ends the run before any\n"
                     "load (exit status 2)" +
                         std::string(capabilities::ReadsYamlRuleFiles()
                                         ? ""
                                         : ".\nThis build reads compiled rule files only (it has no\nYAML library)"))
          ->type_name("PATH")
          ->option_text("PATH")
          ->allow_extra_args(false)
          ->check(kNotEmpty)
          ->group(kCapabilities),
      app.add_flag("--no-builtin-rules", [&options](std::int64_t) { options.builtinRules = false; },
                   "match only the rules given with --rules")
          ->group(kCapabilities),
      app.add_flag("--strict-rules", options.strictRules,
                   "a rule of --rules that uses a feature this tool cannot\n"
                   "evaluate (a string, a number, an instruction ...) ends\n"
                   "the run (exit status 2) instead of being skipped with a\n"
                   "warning")
          ->disable_flag_override()
          ->group(kCapabilities),
      app.add_flag("--check-rules", texts.checkRules,
                   "match the examples the rules of --rules give of\n"
                   "themselves (meta.examples) instead of loading any\n"
                   "path: each set that must fire its rule, and each near\n"
                   "miss that must not; a line for each that fails on\n"
                   "standard error (exit status 1 if any did)")
          ->disable_flag_override()
          ->group(kCapabilities),
      app.add_option("--compile-rules", texts.compiledRules,
                     "check the rules of --rules and write them into FILE\n"
                     "(replaced), one compiled rule file that --rules reads\n"
                     "faster than YAML, in every build, instead of loading\n"
                     "any path. The built-in rules are checked with them but\n"
                     "not written unless --with-builtin-rules")
          ->check(kNotEmpty)
          ->type_name("FILE")
          ->group(kCapabilities),
      app.add_flag("--with-builtin-rules", options.compileBuiltinRules,
                   "write the built-in rules into the file of\n"
                   "--compile-rules too (then read it with\n"
                   "--no-builtin-rules)")
          ->disable_flag_override()
          ->group(kCapabilities)};
  // Added to the usage line here, so it comes before --rules and the options after it, though the
  // help lists the group in the order the options were added.
  usage.Add(app.add_flag("--list-rules", texts.listRules,
                         "write the rules (the built-in ones, and those of\n"
                         "--rules) instead of loading any path, sorted by\n"
                         "namespace, then name: text, a line \"RULE (NAMESPACE)\n"
                         "[IDS]\" and its file and description below it; jsonl,\n"
                         "one object a rule: rule, namespace, attack, mbc,\n"
                         "description, file")
                ->disable_flag_override()
                ->group(kCapabilities));
  // Only --rules is marked repeatable. The others follow in the array's order.
  usage.Add(ruleFiles[0], {}, /*repeated=*/true);
  for (std::size_t i = 1; i < std::size(ruleFiles); ++i) usage.Add(ruleFiles[i]);

  // Both summary options go in the "Summary" group. The file name is converted in ParseArguments
  // only when the option was given.
  constexpr const char* kSummary = "Summary";
  usage.Add(app.add_flag("--summary", options.summary,
                         "after the records, write to standard error the\n"
                         "records by status and by reason code, files and\n"
                         "archive members, the " + std::to_string(kSummaryShown) + " declare set hashes shared\n"
                         "by the most records (with " + std::to_string(kPathsPerSet) + " of their paths each), the\n"
                         + std::to_string(kSummaryShown) + " functions and libraries declared in the most\n"
                         "records (libraries in lower case without \".dll\"),\n"
                         "and with --capabilities the records each rule fired\n"
                         "on; standard output is unchanged")
                ->disable_flag_override()
                ->group(kSummary));
  usage.Add(app.add_option("--summary-file", texts.summaryFile,
                           "write the same summary as one JSON object to FILE\n"
                           "(replaced); with or without --summary")
                ->check(kNotEmpty)
                ->type_name("FILE")
                ->group(kSummary));

  // Listed with the first options in the help (they are in no group), but
  // last in the usage line.
  usage.Add(app.add_option("--stdin-name", texts.stdinName,
                           "the path the image read from the PATH - is reported\n"
                           "under, in every format and on standard error\n"
                           "(default: -)")
                ->check(kNotEmpty)
                ->type_name("NAME"));
  // Being the last added, -q ends the usage line's options, before "[--] PATH...".
  usage.Add(app.add_flag("-q,--quiet", options.quiet,
                         "no line on standard error for each path that did not\n"
                         "load; the records and the exit status still tell")
                ->disable_flag_override());

  // The formatter gets the finished usage line, so --help opens with the same text that UsageText
  // returns.
  std::string text = usage.Text();
  app.formatter(std::make_shared<HelpFormatter>(text));
  return text;
}

// Returns parsed results that carry only the action and the message. No option set so far is kept
// with them.
ParsedArguments UsageError(std::string problem) {
  ParsedArguments parsed;
  parsed.action = Action::UsageError;
  parsed.problem = std::move(problem);
  return parsed;
}

}  // namespace

// Builds a full app on throwaway options only to have CLI11 lay out the help through
// HelpFormatter.
std::string HelpText() {
  CLI::App app;
  RunOptions options;
  Texts texts;
  Describe(app, options, texts);
  return app.help();
}

// Describe gives back the usage line, so only the app is built and nothing is parsed.
std::string UsageText() {
  CLI::App app;
  RunOptions options;
  Texts texts;
  return Describe(app, options, texts);
}

// Converts the arguments to text, fixes up empty "--name=" values, parses, and then checks the
// option combinations in order.
ParsedArguments ParseArguments(std::span<const PathText> args) {
  ParsedArguments parsed;
  RunOptions& options = parsed.options;
  // Set before Describe so that the bound -j option overwrites it only when it is given.
  options.jobs = DefaultWorkerCount();
  CLI::App app;
  Texts texts;
  Describe(app, options, texts);
  std::vector<std::string> arguments;
  // Becomes true at the first "--". From then on no argument is changed, so a PATH such as "--x="
  // keeps its trailing '='.
  bool optionsEnded = false;
  for (const PathText& arg : args) {
    std::string text = ArgumentText(arg);
    optionsEnded = optionsEnded || text == "--";
    // CLI11 reads "--name=" as "--name" alone and takes the next argument as
    // its value; an empty value is meant.
    if (!optionsEnded && text.size() > 3 && text.starts_with("--") && text.find('=') == text.size() - 1) {
      // "--rules=" becomes "--rules" plus an empty argument, which CLI11 then takes as the value.
      // The size above 3 leaves "--=" alone. Checking for the first '=' at the end leaves "--a=b="
      // whole.
      text.pop_back();
      arguments.push_back(std::move(text));
      arguments.emplace_back();
    } else {
      arguments.push_back(std::move(text));
    }
  }
  // CLI11 takes the arguments last one first.
  std::ranges::reverse(arguments);
  // The reversed vector is what CLI11's vector overload expects; parsing it reads the arguments in
  // their given order.
  try {
    app.parse(arguments);
  } catch (const CLI::CallForHelp&) {
    // Help and version end the parse at once. Options given with them are not checked.
    parsed.action = Action::Help;
    return parsed;
  } catch (const CLI::CallForVersion&) {
    parsed.action = Action::Version;
    return parsed;
  } catch (const CLI::ParseError& error) {
    // CLI11's own message (an unknown option, a failed DecimalIn or kNotEmpty, a bad format name)
    // becomes the usage error as it is.
    return UsageError(error.what());
  }

  // Anything that is not jsonl, csv or yara is "text", the only other name IsMember allows.
  options.format = texts.format == "jsonl" ? OutputFormat::Jsonl
                   : texts.format == "csv"  ? OutputFormat::Csv
                   : texts.format == "yara" ? OutputFormat::Yara
                                            : OutputFormat::Text;
  for (const std::string& path : texts.paths) options.paths.push_back(PathFromArgument(path));
  // The option's count, not its text, tells whether it was given. pathsFrom keeps "-" as its path
  // even when it means standard input.
  if (app.count("--paths-from") > 0) {
    options.pathsFromStdin = texts.pathsFrom == "-";
    options.pathsFrom = PathFromArgument(texts.pathsFrom);
  }
  // Only passwords that were given replace the defaults in archiveOptions.
  if (!texts.passwords.empty()) texts.archiveOptions.passwords = std::move(texts.passwords);
  // Without -a, the archive options gathered above are dropped.
  if (texts.archives) options.scan.archives = std::move(texts.archiveOptions);
  for (const std::string& path : texts.ruleFiles) options.ruleFiles.push_back(PathFromArgument(path));
  // Giving --rules turns on capabilities even without -c.
  if (!options.ruleFiles.empty()) options.capabilities = true;
  if (app.count("--summary-file") > 0) options.summaryFile = PathFromArgument(texts.summaryFile);
  // --yara-min is refused with any format but yara before its value is read. So "--yara-min 0"
  // with csv reports the format, not the value.
  if (app.count("--yara-min") > 0) {
    if (options.format != OutputFormat::Yara) return UsageError("--yara-min loosens the rules of --format yara");
    const std::optional<record::YaraMinimum> minimum = record::ReadYaraMinimum(texts.yaraMinimum);
    if (!minimum) {
      return UsageError("--yara-min: '" + texts.yaraMinimum +
                        "' is neither a count from 1 nor a share above 0 and up to 1 (such as 0.8)");
    }
    options.yaraMinimum = *minimum;
  }
  // Parse returns either the glob set or the text of its first problem. The problem becomes the
  // usage error.
  std::variant<scan::PathGlobs, std::string> globs = scan::PathGlobs::Parse(texts.globs);
  if (const std::string* problem = std::get_if<std::string>(&globs)) return UsageError(*problem);
  options.globs = std::get<scan::PathGlobs>(std::move(globs));
  // Globs filter only -r walks and --paths-from lists, so they are refused when neither is given.
  // PATH operands are never filtered.
  if (!options.globs.Empty() && !options.recursive && !options.pathsFrom) {
    return UsageError("--glob chooses among the files of -r walks and --paths-from lists; there is neither");
  }

  // The rule modes exclude each other. So at most one of the blocks below sets the action, and
  // none overwrites another.
  if (texts.listRules && texts.checkRules) return UsageError("--list-rules and --check-rules are two runs");
  const bool compiles = app.count("--compile-rules") > 0;
  if (compiles && (texts.listRules || texts.checkRules)) {
    return UsageError(std::string("--compile-rules and ") + (texts.listRules ? "--list-rules" : "--check-rules") +
                      " are two runs");
  }
  // --with-builtin-rules is accepted only with --compile-rules.
  if (options.compileBuiltinRules && !compiles) {
    return UsageError("--with-builtin-rules adds the built-in rules to the file of --compile-rules FILE");
  }
  if (compiles) {
    if (!options.paths.empty() || options.pathsFrom) {
      return UsageError("--compile-rules compiles rules and loads no path");
    }
    // The built-in rules cannot be written into the file if they are turned off.
    if (options.compileBuiltinRules && !options.builtinRules) {
      return UsageError("--with-builtin-rules and --no-builtin-rules contradict each other");
    }
    // Compiling needs something to write: rule files, the built-in rules, or both.
    if (options.ruleFiles.empty() && !options.compileBuiltinRules) {
      return UsageError("--compile-rules compiles the rule files given with --rules PATH "
                        "(and the built-in rules with --with-builtin-rules)");
    }
    options.compiledRules = PathFromArgument(texts.compiledRules);
    // Compiling checks the rules, so capabilities is turned on as with --rules.
    options.capabilities = true;
    parsed.action = Action::CompileRules;
  }
  if (texts.listRules) {
    if (!options.paths.empty() || options.pathsFrom) return UsageError("--list-rules lists rules and loads no path");
    // Listing writes only text or jsonl. csv and yara are refused with the name as given.
    if (options.format != OutputFormat::Text && options.format != OutputFormat::Jsonl) {
      return UsageError("--list-rules writes text or jsonl, not " + texts.format);
    }
    parsed.action = Action::ListRules;
    options.capabilities = true;
  }
  if (texts.checkRules) {
    if (!options.paths.empty() || options.pathsFrom) return UsageError("--check-rules checks rules and loads no path");
    // Checking reads examples from the given rule files, so at least one --rules is needed.
    if (options.ruleFiles.empty()) return UsageError("--check-rules checks the rule files given with --rules PATH");
    parsed.action = Action::CheckRules;
  }
  // Only a loading run needs a path. The rule modes have already refused one.
  if (options.paths.empty() && !options.pathsFrom && parsed.action == Action::Run) return UsageError("no path given");
  // Reached only when -a was given: options.scan.archives is set only then.
  if (options.scan.archives && !archives::ReadsArchives()) {
    return UsageError("option '--archives' is not in this build (it has no archive library)");
  }
  // Holds in every mode, compiling and listing included.
  if (!options.builtinRules && options.ruleFiles.empty()) {
    return UsageError("option '--no-builtin-rules' leaves no rules to match: give rule files with --rules PATH");
  }
  // Standard input can feed a single reader, either the "-" PATH or a "--paths-from -" list.
  const bool readsStdinImage = std::ranges::find(texts.paths, "-") != texts.paths.end();
  if (options.pathsFromStdin && readsStdinImage) {
    return UsageError("standard input cannot be both an image (-) and the path list (--paths-from -)");
  }
  // --stdin-name is accepted only when some PATH is "-". It renames that image's records and
  // messages.
  if (app.count("--stdin-name") > 0) {
    if (!readsStdinImage) return UsageError("--stdin-name names the image of the PATH -, but no PATH is -");
    options.stdinName = PathFromArgument(texts.stdinName);
  }
  return parsed;
}

}  // namespace brasq::cli
