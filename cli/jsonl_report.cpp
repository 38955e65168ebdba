#include <optional>
#include <ostream>
#include <string>

#include "cli/declare_hash.h"
#include "cli/json_text.h"
#include "cli/report_writer.h"
#include "cli/utf8.h"

namespace brasq::cli {
namespace {

std::string_view StatusName(ReportStatus status) {
  switch (status) {
    case ReportStatus::Ok: return "ok";
    case ReportStatus::Rejected: return "rejected";
    case ReportStatus::Error: return "error";
  }
  return "error";
}

class JsonlReport final : public ReportWriter {
 public:
  void Begin(std::ostream& /*out*/, bool /*severalPaths*/) override {}

  // Written a row at a time: a hostile image may list tens of thousands of very
  // long names, which need not all be held as one line.
  void Write(std::ostream& out, const PathReport& report) const override {
    std::string text = "{\"path\":";
    AppendJsonString(text, report.path);
    text += ",\"status\":";
    AppendJsonString(text, StatusName(report.status));
    text += ",\"imports\":[";
    out << text;
    bool first = true;
    for (const Declare& entry : report.imports) {
      if (!out) return;  // the run has stopped
      text = first ? "{\"function\":" : ",{\"function\":";
      AppendJsonString(text, Utf8FromName(entry.function));
      text += ",\"library\":";
      AppendJsonString(text, Utf8FromName(entry.library));
      text += '}';
      out << text;
      first = false;
    }
    text = "]";
    if (report.status == ReportStatus::Ok) {
      text += ",\"declhash\":";
      const std::optional<std::string> hash = DeclareHash(report.imports);
      if (hash) {
        AppendJsonString(text, *hash);
      } else {
        text += "null";
      }
    } else {
      text += ",\"message\":";
      AppendJsonString(text, report.message);
      text += ",\"reason\":{\"code\":";
      AppendJsonString(text, ReasonCodeName(report.reason->code));
      text += ",\"detail\":";
      AppendJsonString(text, report.reason->detail);
      text += '}';
    }
    text += "}\n";
    out << text;
  }

};

}  // namespace

std::unique_ptr<ReportWriter> MakeJsonlReport() { return std::make_unique<JsonlReport>(); }

}  // namespace brasq::cli
