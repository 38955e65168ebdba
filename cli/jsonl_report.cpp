/*
 * Report writer for jsonl: no header, and each PathReport is turned into a LoadResult and written
 * by WriteJsonlRecord straight to the stream.
 */
#include <optional>
#include <ostream>

#include "cli/jsonl_record.h"
#include "cli/report_writer.h"

namespace brasq::cli {
namespace {

// Maps the report's status onto LoadStatus; the fallback after the switch covers a value outside
// the enum.
LoadStatus StatusOf(ReportStatus status) {
  switch (status) {
    case ReportStatus::Ok: return LoadStatus::Loaded;
    case ReportStatus::Rejected: return LoadStatus::Rejected;
    case ReportStatus::Error: return LoadStatus::Unreadable;
  }
  return LoadStatus::Unreadable;
}

class JsonlReport final : public ReportWriter {
 public:
  void Begin(std::ostream& /*out*/, bool /*severalPaths*/) override {}

  void Write(std::ostream& out, const PathReport& report) const override {
    const std::optional<LoadReason> reason = report.reason ? std::optional(*report.reason) : std::nullopt;
    WriteJsonlRecord(out, report.path, {StatusOf(report.status), reason, report.imports});
  }
};

}  // namespace

std::unique_ptr<ReportWriter> MakeJsonlReport() { return std::make_unique<JsonlReport>(); }

}  // namespace brasq::cli
