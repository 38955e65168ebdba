#include <ostream>
#include <string>

#include "cli/json_text.h"
#include "cli/report_writer.h"
#include "cli/utf8.h"

namespace brasq::cli {
namespace {

std::string_view StatusName(LoadStatus status) {
  switch (status) {
    case LoadStatus::Ok: return "ok";
    case LoadStatus::Rejected: return "rejected";
    case LoadStatus::Error: return "error";
  }
  return "error";
}

class JsonlReport final : public ReportWriter {
 public:
  explicit JsonlReport(std::ostream& out) : out_(out) {}

  void Begin(bool /*severalPaths*/) override {}

  void Write(const PathReport& report) override {
    std::string line = "{\"path\":";
    AppendJsonString(line, report.path);
    line += ",\"status\":";
    AppendJsonString(line, StatusName(report.status));
    line += ",\"imports\":[";
    bool first = true;
    for (const APIEntry& entry : report.imports) {
      line += first ? "{\"function\":" : ",{\"function\":";
      AppendJsonString(line, Utf8FromUtf16(entry.FuncName));
      line += ",\"library\":";
      AppendJsonString(line, Utf8FromUtf16(entry.LibName));
      line += '}';
      first = false;
    }
    line += ']';
    if (report.status != LoadStatus::Ok) {
      line += ",\"message\":";
      AppendJsonString(line, report.message);
    }
    line += "}\n";
    out_ << line;
  }

 private:
  std::ostream& out_;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeJsonlReport(std::ostream& out) { return std::make_unique<JsonlReport>(out); }

}  // namespace brasq::cli
