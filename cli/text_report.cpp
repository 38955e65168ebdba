#include <ostream>
#include <string>

#include "analysis/fixed_width_row.h"
#include "cli/report_writer.h"
#include "cli/utf8.h"
#include "cli/visible_text.h"

namespace brasq::cli {
namespace {

class TextReport final : public ReportWriter {
 public:
  explicit TextReport(std::ostream& out) : out_(out) {}

  void Begin(bool severalPaths) override { headings_ = severalPaths; }

  void Write(const PathReport& report) override {
    if (report.status != ReportStatus::Ok) return;
    std::string text;
    if (headings_) {
      // As `head` does: the blank line goes before every heading but the first shown.
      if (headingShown_) text += '\n';
      text += "==> ";
      text += VisibleUtf8(report.path);
      text += " <==\n";
      headingShown_ = true;
    }
    out_ << text;
    // A row at a time, so a file with very many long names is never held whole.
    // The names are escaped before the padding, which so counts what is seen.
    std::u16string row, function, library;
    for (const APIEntry& entry : report.imports) {
      row.clear();
      function.clear();
      library.clear();
      AppendVisible(function, entry.FuncName);
      AppendVisible(library, entry.LibName);
      AppendFixedWidthRow(row, function, library);
      out_ << Utf8FromUtf16(row) << '\n';
    }
  }

 private:
  std::ostream& out_;
  bool headings_ = false;
  bool headingShown_ = false;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeTextReport(std::ostream& out) { return std::make_unique<TextReport>(out); }

}  // namespace brasq::cli
