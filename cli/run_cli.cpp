#include "cli/run_cli.h"

#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>

#include "analysis/api_list.h"
#include "cli/arguments.h"
#include "cli/path_source.h"
#include "cli/path_utf8.h"
#include "cli/report_writer.h"
#include "cli/utf8.h"
#include "ui/load_message.h"

namespace brasq::cli {
namespace {

constexpr int kExitLoaded = 0;
constexpr int kExitNotLoaded = 1;
constexpr int kExitUsage = 2;

int ReportUsageError(std::ostream& err, std::string_view problem) {
  err << kProgramName << ": " << problem << '\n' << kUsageLine << '\n';
  return kExitUsage;
}

std::unique_ptr<ReportWriter> MakeWriter(OutputFormat format, std::ostream& out) {
  switch (format) {
    case OutputFormat::Text: return MakeTextReport(out);
    case OutputFormat::Jsonl: return MakeJsonlReport(out);
    case OutputFormat::Csv: return MakeCsvReport(out);
  }
  return MakeTextReport(out);
}

// Loads each path through the one analysis state of the run and reports it at
// once, so output keeps pace with the input and nothing accumulates.
int LoadAll(PathSource& source, ReportWriter& writer, std::ostream& out, std::ostream& err) {
  AnalysisState state;
  bool allLoaded = true;

  writer.Begin(source.SeveralRemain());
  while (std::optional<PathText> path = source.Next()) {
    const LoadOutcome outcome = state.LoadAPIList(*path);
    const std::string pathText = PathToUtf8(*path);
    if (outcome.IsLoaded()) {
      writer.Write({pathText, ReportStatus::Ok, {}, nullptr, state.APIList()});
    } else {
      allLoaded = false;
      const std::string message = Utf8FromUtf16(MessageFor(outcome.status).text);
      const LoadReason& reason = *outcome.reason;
      err << pathText << ": " << message << " (" << ReasonCodeName(reason.code) << ": " << reason.detail << ")\n";
      const ReportStatus status = outcome.status == LoadStatus::Rejected ? ReportStatus::Rejected : ReportStatus::Error;
      writer.Write({pathText, status, message, &reason, {}});
      err.flush();
    }
    out.flush();
  }
  return allLoaded ? kExitLoaded : kExitNotLoaded;
}

}  // namespace

int RunCli(std::span<const PathText> args, std::istream& in, std::ostream& out, std::ostream& err) {
  const ParsedArguments parsed = ParseArguments(args);
  switch (parsed.action) {
    case Action::Help:
      out << HelpText();
      return kExitLoaded;
    case Action::Version:
      out << kProgramName << ' ' << BRASQ_VERSION << '\n';
      return kExitLoaded;
    case Action::UsageError:
      return ReportUsageError(err, parsed.problem);
    case Action::Run:
      break;
  }

  const RunOptions& options = parsed.options;
  std::ifstream listFile;
  std::istream* list = nullptr;
  if (options.pathsFromStdin) {
    list = &in;
  } else if (options.pathsFrom) {
    listFile.open(std::filesystem::path(*options.pathsFrom), std::ios::binary);
    if (!listFile) return ReportUsageError(err, "cannot read the path list '" + PathToUtf8(*options.pathsFrom) + "'");
    list = &listFile;
  }

  PathSource source(options.paths, list);
  const std::unique_ptr<ReportWriter> writer = MakeWriter(options.format, out);
  return LoadAll(source, *writer, out, err);
}

}  // namespace brasq::cli
