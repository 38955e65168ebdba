#include <ostream>
#include <string>

#include "cli/csv_field.h"
#include "cli/report_writer.h"
#include "cli/utf8.h"

namespace brasq::cli {
namespace {

// RFC 4180 ends every record, the header included, with CR LF.
constexpr std::string_view kRecordEnd = "\r\n";

class CsvReport final : public ReportWriter {
 public:
  explicit CsvReport(std::ostream& out) : out_(out) {}

  void Begin(bool /*severalPaths*/) override { out_ << "path,function,library" << kRecordEnd; }

  // A path that did not load has no rows; its message went to standard error.
  void Write(const PathReport& report) override {
    std::string records;
    for (const APIEntry& entry : report.imports) {
      AppendCsvField(records, report.path);
      records += ',';
      AppendCsvField(records, Utf8FromUtf16(entry.FuncName));
      records += ',';
      AppendCsvField(records, Utf8FromUtf16(entry.LibName));
      records += kRecordEnd;
    }
    out_ << records;
  }

 private:
  std::ostream& out_;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeCsvReport(std::ostream& out) { return std::make_unique<CsvReport>(out); }

}  // namespace brasq::cli
