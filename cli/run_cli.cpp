#include "cli/run_cli.h"

#include <memory>
#include <new>
#include <ostream>

#include "analysis/api_list.h"
#include "cli/arguments.h"
#include "cli/exit_status.h"
#include "cli/output_buffer.h"
#include "cli/path_list_reader.h"
#include "cli/path_source.h"
#include "cli/path_to_open.h"
#include "cli/path_utf8.h"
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
  return kExitUsage;
}

// With no one reading any more there is nothing to say; any other failure is
// told, since the report is lost.
int ReportOutputFailure(std::ostream& err, const std::error_code& error) {
  if (error == std::errc::broken_pipe) return kExitOutputClosed;
  WriteRunMessage(err, "standard output: " + error.message());
  return kExitIncomplete;
}

std::unique_ptr<ReportWriter> MakeWriter(OutputFormat format, std::ostream& out) {
  switch (format) {
    case OutputFormat::Text: return MakeTextReport(out);
    case OutputFormat::Jsonl: return MakeJsonlReport(out);
    case OutputFormat::Csv: return MakeCsvReport(out);
  }
  return MakeTextReport(out);
}

// A record for a path that did not load, with its message and reason on
// standard error.
void ReportNotLoaded(ReportWriter& writer, std::ostream& err, std::string_view path, LoadStatus status,
                     const LoadReason& reason) {
  const std::string message = Utf8FromUtf16(MessageFor(status).text);
  WriteMessage(err, std::string(path) + ": " + message + " (" + std::string(ReasonCodeName(reason.code)) + ": " +
                        reason.detail + ")");
  const ReportStatus reportStatus = status == LoadStatus::Rejected ? ReportStatus::Rejected : ReportStatus::Error;
  writer.Write({path, reportStatus, message, &reason, {}});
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

// The report's stream and the buffer under it, which knows why a write failed.
struct Report {
  std::ostream& stream;
  const OutputBuffer& buffer;
};

// Loads each path through the one analysis state of the run and reports it at
// once, so output keeps pace with the input and nothing accumulates. The first
// write that fails ends the run: nothing later could reach the reader.
int LoadAll(PathSource& source, std::string_view listName, OutputFormat format, Report report, std::ostream& err) {
  AnalysisState state;
  const std::unique_ptr<ReportWriter> writer = MakeWriter(format, report.stream);
  bool allLoaded = true;

  writer->Begin(source.SeveralRemain());
  while (std::optional<RunPath> next = source.Next()) {
    const std::string pathText = PathToUtf8(next->path);
    if (next->tooLong) {
      allLoaded = false;
      ReportNotLoaded(*writer, err, pathText + std::string(kCutShort), LoadStatus::Unreadable, TooLongForAPath());
    } else if (const LoadOutcome outcome = state.LoadAPIListAsGiven(PathToOpen(next->path)); outcome.IsLoaded()) {
      writer->Write({pathText, ReportStatus::Ok, {}, nullptr, state.APIList()});
    } else {
      allLoaded = false;
      ReportNotLoaded(*writer, err, pathText, outcome.status, *outcome.reason);
    }
    report.stream.flush();
    if (report.buffer.Error()) return ReportOutputFailure(err, report.buffer.Error());
  }
  report.stream.flush();
  if (report.buffer.Error()) return ReportOutputFailure(err, report.buffer.Error());

  if (const std::error_code error = source.ListError()) {
    WriteRunMessage(err, "--paths-from " + std::string(listName) + ": " + error.message());
    return kExitIncomplete;
  }
  return allLoaded ? kExitLoaded : kExitNotLoaded;
}

int Run(std::span<const PathText> args, ByteReader& in, Report report, std::ostream& err) {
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
      PathSource source(options.paths, list ? &*list : nullptr);
      return LoadAll(source, listName, options.format, report, err);
    }
  }
  report.stream.flush();
  return report.buffer.Error() ? ReportOutputFailure(err, report.buffer.Error()) : kExitLoaded;
}

}  // namespace

int RunCli(std::span<const PathText> args, ByteReader& in, ByteWriter& out, std::ostream& err) {
  OutputBuffer buffer(out);
  std::ostream stream(&buffer);
  // Memory a run needs is bounded, but the system may still refuse it; what
  // was reported by then stays reported.
  try {
    return Run(args, in, {stream, buffer}, err);
  } catch (const std::bad_alloc&) {
    WriteRunMessage(err, "out of memory");
    return kExitIncomplete;
  }
}

}  // namespace brasq::cli
