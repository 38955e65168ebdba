#include "cli/run_cli.h"

#include <memory>
#include <new>
#include <ostream>

#include "analysis/api_list.h"
#include "cli/arguments.h"
#include "cli/exit_status.h"
#include "cli/ordered_loads.h"
#include "cli/output_buffer.h"
#include "cli/path_list_reader.h"
#include "cli/path_source.h"
#include "cli/path_to_open.h"
#include "cli/path_utf8.h"
#include "cli/progress_line.h"
#include "cli/report_writer.h"
#include "cli/utf8.h"
#include "cli/visible_text.h"
#include "ui/load_message.h"

namespace brasq::cli {
namespace {

// Follows the part of a too-long list line that was kept, in its record.
constexpr std::string_view kCutShort = "\u2026";  // …

// Every message on standard error is one line, its control characters escaped.
void WriteMessage(std::ostream& err, std::string_view text) {
  err << VisibleUtf8(text) + '\n';
  err.flush();
}

// A message about the run itself rather than about one path.
void WriteRunMessage(std::ostream& err, std::string_view text) {
  WriteMessage(err, std::string(kProgramName) + ": " + std::string(text));
}

int ReportUsageError(std::ostream& err, std::string_view problem) {
  WriteRunMessage(err, problem);
  WriteMessage(err, kUsageLine);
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

std::unique_ptr<ReportWriter> MakeWriter(OutputFormat format) {
  switch (format) {
    case OutputFormat::Text:
      return MakeTextReport();
    case OutputFormat::Jsonl:
      return MakeJsonlReport();
    case OutputFormat::Csv:
      return MakeCsvReport();
  }
  return MakeTextReport();
}

// A record for a path that did not load, and its message with its reason for
// standard error.
void ReportNotLoaded(const ReportWriter& writer, std::string_view path, LoadStatus status, const LoadReason& reason,
                     PathOutcome& outcome, std::ostream& record) {
  const std::string message = Utf8FromUtf16(MessageFor(status).text);
  outcome.message =
      std::string(path) + ": " + message + " (" + std::string(ReasonCodeName(reason.code)) + ": " + reason.detail + ")";
  const ReportStatus reportStatus = status == LoadStatus::Rejected ? ReportStatus::Rejected : ReportStatus::Error;
  outcome.rejected = status == LoadStatus::Rejected;
  outcome.opensSection = writer.OpensSection(reportStatus);
  writer.Write(record, {path, reportStatus, message, &reason, {}});
}

// Why a list line was not opened as a path.
LoadReason TooLongForAPath() {
#ifdef _WIN32
  const std::string longest = std::to_string(kLongestPath) + " UTF-16 units";
#else
  const std::string longest = std::to_string(kLongestPath) + " bytes";
#endif
  return {ReasonCode::PathTooLong,
          "the list line is longer than the longest path the system accepts (" + longest + ")"};
}

// The work of one path, on a worker thread with the worker's own analysis state.
void LoadOne(const ReportWriter& writer, AnalysisState& state, const RunPath& path, PathOutcome& outcome,
             std::ostream& record) {
  const std::string pathText = PathToUtf8(path.path);
  if (path.folderError) {
    outcome.message = pathText + ": cannot read the folder: " + path.folderError.message();
  } else if (path.tooLong) {
    ReportNotLoaded(writer, pathText + std::string(kCutShort), LoadStatus::Unreadable, TooLongForAPath(), outcome,
                    record);
  } else if (const LoadOutcome loaded = state.LoadAPIListAsGiven(PathToOpen(path.path)); loaded.IsLoaded()) {
    outcome.loaded = true;
    outcome.opensSection = writer.OpensSection(ReportStatus::Ok);
    writer.Write(record, {pathText, ReportStatus::Ok, {}, nullptr, state.APIList()});
  } else {
    ReportNotLoaded(writer, pathText, loaded.status, *loaded.reason, outcome, record);
  }
}

// The report's stream and the buffer under it, which knows why a write failed.
struct Report {
  std::ostream& stream;
  const OutputBuffer& buffer;
};

// Loads the paths on `jobs` workers and reports each, in input order, as soon
// as it and every path before it are done, so output keeps pace with the input
// and nothing accumulates; the path list is read only as far as the window of
// paths in flight. The first write that fails ends the run: nothing later
// could reach the reader.
int LoadAll(PathSource& source, std::string_view listName, const RunOptions& options, Report report, std::ostream& err,
            bool errIsTerminal) {
  ProgressLine progress(err, errIsTerminal);
  ProgressCounts counts;
  if (!options.pathsFrom && !options.recursive) counts.total = options.paths.size();
  const std::unique_ptr<ReportWriter> writer = MakeWriter(options.format);
  writer->Begin(report.stream, source.SeveralRemain());
  bool allLoaded = true;
  bool sectionShown = false;
  const auto writeBefore = [&](const PathOutcome& outcome) {
    if (!outcome.message.empty()) {
      progress.Clear();
      WriteMessage(err, outcome.message);
    }
    if (!outcome.opensSection) return;
    if (sectionShown) report.stream << writer->SectionSeparator();
    sectionShown = true;
  };

  OrderedLoads loads(
      options.jobs,
      [&writer = *writer](AnalysisState& state, const RunPath& path, PathOutcome& outcome, std::ostream& record) {
        LoadOne(writer, state, path, outcome, record);
      },
      *report.stream.rdbuf());
  bool listEnded = false;
  bool listOutOfMemory = false;
  // Writes the oldest path when it is done (or, with `wait`, once it is);
  // false when there was none to write or a write failed.
  const auto writeOldest = [&](bool wait) {
    if (loads.Empty()) return false;
    const std::optional<PathOutcome> outcome = loads.WriteOldest(writeBefore, wait);
    if (!outcome) return false;
    allLoaded = outcome->loaded && allLoaded;
    ++counts.done;
    if (!outcome->loaded) ++(outcome->rejected ? counts.rejected : counts.failed);
    report.stream.flush();
    progress.Update(counts);
    return !report.buffer.Error();
  };
  for (;;) {
    // What is done is written before the list is read further, since the
    // next line may be long in coming.
    while (writeOldest(false)) {
    }
    if (report.buffer.Error()) break;
    if (!listEnded && loads.HasRoom()) {
      std::optional<RunPath> next;
      // The paths in flight are still reported when the list cannot go on.
      try {
        next = source.Next();
      } catch (const std::bad_alloc&) {
        listOutOfMemory = true;
      }
      if (next) {
        loads.Add(std::move(*next));
      } else {
        listEnded = true;
      }
      continue;
    }
    if (loads.Empty()) break;
    if (!writeOldest(true)) break;
  }
  progress.Clear();
  report.stream.flush();
  if (report.buffer.Error()) return ReportOutputFailure(err, report.buffer.Error());
  if (listOutOfMemory) throw std::bad_alloc();

  if (const std::error_code error = source.ListError()) {
    WriteRunMessage(err, "--paths-from " + std::string(listName) + ": " + error.message());
    return kExitIncomplete;
  }
  return allLoaded ? kExitLoaded : kExitNotLoaded;
}

int Run(std::span<const PathText> args, ByteReader& in, Report report, std::ostream& err, bool errIsTerminal) {
  const ParsedArguments parsed = ParseArguments(args);
  switch (parsed.action) {
    case Action::Help:
      report.stream << HelpText();
      break;
    case Action::Version:
      report.stream << kProgramName << ' ' << BRASQ_VERSION << '\n';
      break;
    case Action::UsageError:
      return ReportUsageError(err, parsed.problem);
    case Action::Run: {
      const RunOptions& options = parsed.options;
      const std::string listName = options.pathsFrom ? PathToUtf8(*options.pathsFrom) : std::string();
      std::unique_ptr<ByteReader> listFile;
      ByteReader* listInput = nullptr;
      if (options.pathsFromStdin) {
        listInput = &in;
      } else if (options.pathsFrom) {
        std::error_code error;
        listFile = OpenByteReader(*options.pathsFrom, error);
        if (!listFile) {
          WriteRunMessage(err, "--paths-from " + listName + ": " + error.message());
          return kExitIncomplete;
        }
        listInput = listFile.get();
      }
      std::optional<PathListReader> list;
      if (listInput) list.emplace(*listInput, kLongestPathUtf8);
      PathSource source(options.paths, list ? &*list : nullptr, options.recursive);
      return LoadAll(source, listName, options, report, err, errIsTerminal);
    }
  }
  report.stream.flush();
  return report.buffer.Error() ? ReportOutputFailure(err, report.buffer.Error()) : kExitLoaded;
}

}  // namespace

int RunCli(std::span<const PathText> args, ByteReader& in, ByteWriter& out, std::ostream& err, bool errIsTerminal) {
  OutputBuffer buffer(out);
  std::ostream stream(&buffer);
  // Memory a run needs is bounded, but the system may still refuse it; what
  // was reported by then stays reported.
  try {
    return Run(args, in, {stream, buffer}, err, errIsTerminal);
  } catch (const std::bad_alloc&) {
    WriteRunMessage(err, "out of memory");
    return kExitIncomplete;
  }
}

}  // namespace brasq::cli
