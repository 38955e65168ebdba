#include "cli/run_cli.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include "capabilities/compiled_rules.h"
#include "capabilities/rule_examples.h"
#include "capabilities/rule_set.h"
#include "cli/arguments.h"
#include "cli/exit_status.h"
#include "cli/ordered_workers.h"
#include "cli/output_block.h"
#include "cli/path_list_reader.h"
#include "cli/path_records.h"
#include "cli/run_summary.h"
#include "cli/path_source.h"
#include "platform/byte_stream.h"
#include "platform/path_utf8.h"
#include "cli/progress_line.h"
#include "record/record_format.h"
#include "record/rule_listing.h"
#include "cli/record_sink.h"
#include "record/visible_text.h"
#include "archives/archive_reader.h"
#include "capabilities/rule_files.h"

namespace brasq::cli {
namespace {

// Every message on standard error is one line, its control characters escaped.
void WriteMessage(std::ostream& err, std::string_view text) {
  err << record::VisibleUtf8(text) + '\n';
  err.flush();
}

// A message about the run itself rather than about one path.
void WriteRunMessage(std::ostream& err, std::string_view text) {
  WriteMessage(err, std::string(kProgramName) + ": " + std::string(text));
}

int ReportUsageError(std::ostream& err, std::string_view problem) {
  WriteRunMessage(err, problem);
  WriteMessage(err, UsageText());
  WriteMessage(err, kHelpPointer);
  return kExitUsage;
}

// With no one reading any more there is nothing to say; any other failure is
// told, since the report is lost.
int ReportOutputFailure(std::ostream& err, const std::error_code& error) {
  if (error == std::errc::broken_pipe) return kExitOutputClosed;
  WriteRunMessage(err, "standard output: " + error.message());
  return kExitIncomplete;
}

std::unique_ptr<record::RecordFormat> MakeFormat(const RunOptions& options) {
  const record::RecordFields fields{
      .capabilities = options.capabilities, .digests = options.scan.digests, .project = options.scan.project};
  switch (options.format) {
    case OutputFormat::Text: return record::MakeTextFormat(fields);
    case OutputFormat::Jsonl: return record::MakeJsonlFormat(fields);
    case OutputFormat::Csv: return record::MakeCsvFormat(fields);
    case OutputFormat::Yara:
      return record::MakeYaraFormat(options.yaraMinimum);
  }
  return record::MakeTextFormat(fields);
}

// The rules a run matches: the built-in ones, those of the files given, or
// both (null without -c). A rule skipped for a feature this tool cannot
// evaluate is a warning on `err`; a fault in a rule file is told there as
// "FILE:LINE: what is wrong", and then there are none.
std::optional<const capabilities::RuleSet*> RulesOfRun(const RunOptions& options,
                                                       std::optional<capabilities::RuleSet>& read, std::ostream& err) {
  if (!options.capabilities) return nullptr;
  if (options.ruleFiles.empty()) return &capabilities::BuiltinRuleSet();
  std::vector<capabilities::RuleError> skipped;
  std::variant<capabilities::RuleSet, capabilities::RuleError> loaded =
      capabilities::LoadRuleSet(options.ruleFiles, options.builtinRules, options.strictRules, &skipped);
  for (const capabilities::RuleError& warning : skipped) WriteRunMessage(err, "warning: " + warning.Message());
  if (const auto* error = std::get_if<capabilities::RuleError>(&loaded)) {
    WriteRunMessage(err, error->Message());
    return std::nullopt;
  }
  read.emplace(std::move(std::get<capabilities::RuleSet>(loaded)));
  return &*read;
}

// Whether the text report shows a heading above each file: when the command
// line may give more than one, decided before the first load, so that no
// list line is read ahead to tell.
bool ShowsHeadings(const RunOptions& options) {
  return options.paths.size() >= 2 || options.recursive || options.pathsFrom || options.scan.archives;
}

// The streams of a run.
struct Streams {
  ByteReader& in;
  OutputBlock& out;
  bool outIsTerminal;
  std::ostream& err;
  bool errIsTerminal;
};

// A run over its paths: paths in, loads (on this thread or on workers),
// records out in input order, each as soon as it and every path before it
// are done. The first write that fails ends the run: nothing later could
// reach the reader.
class PathRun final : public RecordSink {
 public:
  PathRun(PathSource& source, const RunOptions& options, const capabilities::RuleSet* rules, Streams streams)
      : source_(source), options_(options), scanOptions_(options.scan), io_(streams), format_(MakeFormat(options)),
        document_(format_->NewDocument(ShowsHeadings(options))), progress_(streams.err, streams.errIsTerminal) {
    // An archive's members are counted as they come.
    if (!options.pathsFrom && !options.recursive && !options.scan.archives) counts_.total = options.paths.size();
    if (options.summary || options.summaryFile) summary_.emplace(/*countsRules=*/rules != nullptr);
    scanOptions_.rules = rules;
    scanOptions_.declareHash = format_->ShowsHash() || summary_.has_value();
  }

  // The run's summary, when one was asked for.
  const RunSummary* Summary() const { return summary_ ? &*summary_ : nullptr; }

  // Whether every path loaded.
  bool Run() {
    std::string begin;
    document_->Begin(begin);
    io_.out.Append(begin);
    if (Loaders() == 1) {
      RunHere();
    } else {
      RunOnWorkers();
    }
    progress_.Clear();
    io_.out.Flush();
    if (listFailure_) std::rethrow_exception(listFailure_);
    return allLoaded_;
  }

 private:
  // Paths given as operands alone are known in advance: no more threads load
  // than there are paths. A single path then streams from the run's own
  // thread instead of being held by a worker.
  unsigned Loaders() const {
    if (options_.pathsFrom || options_.recursive) return options_.jobs;
    return static_cast<unsigned>(std::clamp<std::size_t>(options_.paths.size(), 1, options_.jobs));
  }

  std::unique_ptr<PathRecords> MakeRecords() {
    return std::make_unique<PathRecords>(*format_, scanOptions_, io_.in, stop_, summary_.has_value());
  }

  // The next path, once what is done has reached the reader if the list may
  // wait. A list that runs out of memory ends there; the paths in flight are
  // still reported before the failure ends the run.
  std::optional<RunPath> NextPath() {
    if (source_.NextMayWait()) FlushOutput();
    std::optional<RunPath> next;
    try {
      next = source_.Next();
    } catch (const std::bad_alloc&) {
      listFailure_ = std::current_exception();
    }
    return next;
  }

  // Hands what is written to the reader; an output that failed ends the run.
  void FlushOutput() {
    io_.out.Flush();
    if (io_.out.Error()) stop_ = true;
  }

  // One worker: no hand-over, every record written as it is made.
  void RunHere() {
    const std::unique_ptr<PathRecords> record = MakeRecords();
    std::string text;
    while (!io_.out.Error()) {
      const std::optional<RunPath> path = NextPath();
      if (!path) break;
      record->Make(*path, {text, kStreamedSpillBytes, *this});
      text.clear();
    }
  }

  // Workers load and write; this thread only hands out paths, so a record
  // that is done waits for no load but those of the paths before it.
  // The first path is asked for before any worker starts: an empty list or
  // walk starts no thread, which is most of what a run over nothing would cost.
  void RunOnWorkers() {
    std::optional<RunPath> path = NextPath();
    if (!path) return;
    OrderedWorkers workers(
        Loaders(),
        [this] {
          std::shared_ptr<PathRecords> record = MakeRecords();
          return [record](const RunPath& path, RecordOutput output) { return record->Make(path, output); };
        },
        *this, [this] { FlushOutput(); }, stop_);
    while (path) {
      workers.Add(std::move(*path));
      // A list line that may be long in coming waits until every path in
      // flight is written, so the reader has all there is to see meanwhile.
      if (!stop_ && source_.NextMayWait()) workers.Finish();
      if (stop_) break;
      path = NextPath();
    }
    workers.Finish();
  }

  // The records in input order, from one thread at a time. What goes before a record: its message (unless
  // quiet), and what its document puts there.
  void Open(const PathOutcome& outcome) override {
    if (!outcome.errorLine.empty() && !options_.quiet) {
      progress_.Clear();
      WriteMessage(io_.err, outcome.errorLine);
    }
    before_.clear();
    keeping_ = document_->Before(before_, {outcome.status, outcome.path, outcome.key});
    io_.out.Append(before_);
  }

  bool Spill(std::string& text) override {
    if (keeping_) io_.out.Append(text);
    text.clear();
    return !io_.out.Error();
  }

  bool Close(const PathOutcome& outcome, std::string& text) override {
    const bool written = Spill(text);
    Finish(outcome);
    return written;
  }

  void Finish(const PathOutcome& outcome) {
    allLoaded_ = allLoaded_ && outcome.status == LoadStatus::Loaded;
    ++counts_.done;
    if (outcome.status == LoadStatus::Rejected) ++counts_.rejected;
    if (outcome.status == LoadStatus::Error) ++counts_.failed;
    if (summary_) summary_->Add(outcome);
    if (io_.outIsTerminal) io_.out.Flush();
    if (io_.out.Error()) stop_ = true;
    progress_.Update(counts_);
  }

  PathSource& source_;
  const RunOptions& options_;
  scan::ScanOptions scanOptions_;
  Streams io_;
  std::unique_ptr<record::RecordFormat> format_;
  std::unique_ptr<record::DocumentWriter> document_;
  ProgressLine progress_;
  ProgressCounts counts_;
  std::atomic<bool> stop_ = false;
  bool allLoaded_ = true;
  std::string before_;
  bool keeping_ = true;  // the record being written goes into the document
  std::exception_ptr listFailure_;
  std::optional<RunSummary> summary_;
};

// The path list or PATH operand that names the file --summary-file names, if any.
const PathText* InputThatIsTheSummaryFile(const RunOptions& options) {
  if (!options.summaryFile) return nullptr;
  if (options.pathsFrom && !options.pathsFromStdin && SameFile(*options.pathsFrom, *options.summaryFile)) {
    return &*options.pathsFrom;
  }
  for (const PathText& path : options.paths) {
    if (path != PathText(1, PathChar('-')) && SameFile(path, *options.summaryFile)) return &path;
  }
  return nullptr;
}

// --list-rules: the rules in report order, in text or jsonl.
std::string ListedRules(const capabilities::RuleSet& rules, OutputFormat format) {
  std::string listed;
  for (const std::uint32_t index : rules.ReportOrder()) {
    if (format == OutputFormat::Jsonl) {
      record::AppendRuleJsonl(listed, rules.Rules()[index]);
    } else {
      record::AppendRuleText(listed, rules.Rules()[index]);
    }
  }
  return listed;
}

// --check-rules: the examples of the rules of files matched, a line for each
// that fails on standard error and a count on standard output.
int CheckRuleExamples(const capabilities::RuleSet& rules, Streams& io) {
  const auto given = [](const capabilities::Rule& rule) { return !rule.builtin; };
  std::size_t examples = 0;
  std::size_t rulesWithExamples = 0;
  for (const capabilities::Rule& rule : rules.Rules()) {
    if (!given(rule) || rule.examples.empty()) continue;
    examples += rule.examples.size();
    ++rulesWithExamples;
  }
  const std::vector<capabilities::RuleError> faults = capabilities::CheckExamples(rules, given);
  for (const capabilities::RuleError& fault : faults) WriteRunMessage(io.err, fault.Message());
  io.out.Append(std::to_string(examples) + (examples == 1 ? " example" : " examples") + " of " +
                std::to_string(rulesWithExamples) + (rulesWithExamples == 1 ? " rule" : " rules") + ", " +
                std::to_string(faults.size()) + " failed\n");
  io.out.Flush();
  if (io.out.Error()) return ReportOutputFailure(io.err, io.out.Error());
  return faults.empty() ? kExitLoaded : kExitNotLoaded;
}

// The rule file or folder of --rules that --compile-rules FILE would
// replace: the same file, or a folder whose walk would read FILE (a *.yml in
// it or below).
const PathText* InputThatIsTheCompiledFile(const RunOptions& options) {
  namespace fs = std::filesystem;
  const fs::path out(*options.compiledRules);
  std::error_code error;
  const fs::path outFolder = fs::weakly_canonical(fs::absolute(out, error).parent_path(), error);
  for (const PathText& input : options.ruleFiles) {
    if (SameFile(input, *options.compiledRules)) return &input;
    if (out.extension() != ".yml" || !fs::is_directory(input, error)) continue;
    const fs::path folder = fs::weakly_canonical(input, error);
    if (error) continue;
    const auto [folderEnd, outEnd] = std::mismatch(folder.begin(), folder.end(), outFolder.begin(), outFolder.end());
    if (folderEnd == folder.end()) return &input;
  }
  return nullptr;
}

// --compile-rules: the rules of the files given (and with
// --with-builtin-rules the built-in ones), checked together with the built-in
// rules unless --no-builtin-rules, written into one compiled rule file.
int CompileRules(const RunOptions& options, Streams& io) {
  const std::string name = PathToUtf8(*options.compiledRules);
  if (const PathText* input = InputThatIsTheCompiledFile(options)) {
    WriteRunMessage(io.err, "--compile-rules " + name + ": would replace the rules of --rules " + PathToUtf8(*input) +
                                "; write the compiled file elsewhere");
    return kExitUsage;
  }
  std::optional<capabilities::RuleSet> ruleFiles;
  const std::optional<const capabilities::RuleSet*> rules = RulesOfRun(options, ruleFiles, io.err);
  if (!rules) return kExitUsage;
  // Every rule of the files given, built-in ones of a compiled file too (read
  // only without the program's own), and the program's own when asked for.
  std::vector<capabilities::Rule> written;
  for (const capabilities::Rule& rule : (*rules)->Rules()) {
    if (!rule.builtin || !options.builtinRules || options.compileBuiltinRules) written.push_back(rule);
  }
  std::error_code error;
  std::unique_ptr<ReplacingWriter> file = CreateReplacingWriter(*options.compiledRules, error);
  if (file) error = file->Write(capabilities::WriteCompiledRules(written, BRASQ_VERSION));
  if (!error) error = file->Commit();
  if (error) {
    WriteRunMessage(io.err, "--compile-rules " + name + ": " + error.message());
    return kExitIncomplete;
  }
  return kExitLoaded;
}

int Run(std::span<const PathText> args, Streams io) {
  const ParsedArguments parsed = ParseArguments(args);
  switch (parsed.action) {
    case Action::Help:
      io.out.Append(HelpText());
      break;
    case Action::Version:
      io.out.Append(std::string(kProgramName) + ' ' + BRASQ_VERSION + '\n');
      break;
    case Action::UsageError:
      return ReportUsageError(io.err, parsed.problem);
    case Action::ListRules:
    case Action::CheckRules: {
      std::optional<capabilities::RuleSet> ruleFiles;
      const std::optional<const capabilities::RuleSet*> rules = RulesOfRun(parsed.options, ruleFiles, io.err);
      if (!rules) return kExitUsage;
      const capabilities::RuleSet& set = **rules;
      if (parsed.action == Action::ListRules) {
        io.out.Append(ListedRules(set, parsed.options.format));
        break;
      }
      return CheckRuleExamples(set, io);
    }
    case Action::CompileRules:
      return CompileRules(parsed.options, io);
    case Action::Run: {
      const RunOptions& options = parsed.options;
      // Refused before anything is read or written: the summary would take
      // the place of an input the run is about to read.
      if (const PathText* input = InputThatIsTheSummaryFile(options)) {
        WriteRunMessage(io.err, "--summary-file " + PathToUtf8(*options.summaryFile) + ": is the input " +
                                    PathToUtf8(*input) + "; the summary goes to a file of its own");
        return kExitUsage;
      }
      // The archive library is loaded only for a run that reads archives, and
      // a machine without it is told so before any path.
      if (options.scan.archives) {
        if (const std::optional<std::string> problem = archives::ArchiveLibraryProblem()) {
          WriteRunMessage(io.err, "--archives: " + *problem);
          return kExitUsage;
        }
      }
      std::optional<capabilities::RuleSet> ruleFiles;
      const std::optional<const capabilities::RuleSet*> rules = RulesOfRun(options, ruleFiles, io.err);
      if (!rules) return kExitUsage;
      const std::string listName = options.pathsFrom ? PathToUtf8(*options.pathsFrom) : std::string();
      std::unique_ptr<ByteReader> listFile;
      ByteReader* listInput = nullptr;
      if (options.pathsFromStdin) {
        listInput = &io.in;
      } else if (options.pathsFrom) {
        std::error_code error;
        listFile = OpenByteReader(*options.pathsFrom, error);
        if (!listFile) {
          WriteRunMessage(io.err, "--paths-from " + listName + ": " + error.message());
          return kExitIncomplete;
        }
        listInput = listFile.get();
      }
      // Opened before the run, so that a file that cannot be written is told
      // at once rather than after every path.
      const std::string summaryName = options.summaryFile ? PathToUtf8(*options.summaryFile) : std::string();
      std::unique_ptr<ReplacingWriter> summaryFile;
      if (options.summaryFile) {
        std::error_code error;
        summaryFile = CreateReplacingWriter(*options.summaryFile, error);
        if (!summaryFile) {
          WriteRunMessage(io.err, "--summary-file " + summaryName + ": " + error.message());
          return kExitIncomplete;
        }
      }
      std::optional<PathListReader> list;
      if (listInput) list.emplace(*listInput, kLongestPathUtf8);
      PathSource source(options.paths, list ? &*list : nullptr, options.recursive, options.stdinName,
                        options.globs);
      PathRun run(source, options, *rules, io);
      const bool allLoaded = run.Run();
      // A run that lost its output stopped where it was: it has nothing to sum up.
      if (io.out.Error()) return ReportOutputFailure(io.err, io.out.Error());
      bool complete = true;
      if (options.summary) {
        io.err << run.Summary()->Text() << std::flush;
        // Standard error full or closed: the summary asked for is lost, and
        // there is nowhere to say so but the exit status.
        if (!io.err) complete = false;
      }
      if (summaryFile) {
        std::error_code error = summaryFile->Write(run.Summary()->Json());
        if (!error) error = summaryFile->Commit();
        if (error) {
          WriteRunMessage(io.err, "--summary-file " + summaryName + ": " + error.message());
          complete = false;
        }
      }
      if (const std::error_code error = source.ListError()) {
        WriteRunMessage(io.err, "--paths-from " + listName + ": " + error.message());
        complete = false;
      }
      if (!complete) return kExitIncomplete;
      return allLoaded ? kExitLoaded : kExitNotLoaded;
    }
  }
  io.out.Flush();
  return io.out.Error() ? ReportOutputFailure(io.err, io.out.Error()) : kExitLoaded;
}

}  // namespace

int RunCli(std::span<const PathText> args, ByteReader& in, ByteWriter& out, std::ostream& err, bool errIsTerminal,
           bool outIsTerminal) {
  OutputBlock block(out);
  // Memory a run needs is bounded, but the system may still refuse it; what
  // was written by then stays written.
  try {
    return Run(args, {in, block, outIsTerminal, err, errIsTerminal});
  } catch (const std::bad_alloc&) {
    block.Flush();
    WriteRunMessage(err, "out of memory");
    return kExitIncomplete;
  }
}

}  // namespace brasq::cli
