#include <ostream>
#include <string>

#include "cli/csv_field.h"
#include "cli/declare_hash.h"
#include "cli/report_writer.h"
#include "cli/utf8.h"

namespace brasq::cli {
namespace {

// RFC 4180 ends every record, the header included, with CR LF.
constexpr std::string_view kRecordEnd = "\r\n";

class CsvReport final : public ReportWriter {
 public:
  void Begin(std::ostream& out, bool /*severalPaths*/) override {
    out << "path,function,library,declhash" << kRecordEnd;
  }

  // A path that did not load has no rows; its message went to standard error.
  // Records are written one at a time, however many a file has.
  void Write(std::ostream& out, const PathReport& report) const override {
    if (report.imports.empty()) return;
    const std::string hash = DeclareHash(report.imports).value_or(std::string());
    std::string record;
    for (const Declare& entry : report.imports) {
      if (!out) return;  // the run has stopped
      record.clear();
      AppendCsvField(record, report.path);
      record += ',';
      AppendCsvField(record, Utf8FromName(entry.function));
      record += ',';
      AppendCsvField(record, Utf8FromName(entry.library));
      record += ',';
      record += hash;  // hex digits: never quoted
      record += kRecordEnd;
      out << record;
    }
  }

};

}  // namespace

std::unique_ptr<ReportWriter> MakeCsvReport() { return std::make_unique<CsvReport>(); }

}  // namespace brasq::cli
