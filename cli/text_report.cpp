#include <ostream>
#include <string>

#include "analysis/fixed_width_row.h"
#include "platform/code_page.h"
#include "cli/report_writer.h"
#include "cli/utf8.h"
#include "cli/visible_text.h"

namespace brasq::cli {
namespace {

class TextReport final : public ReportWriter {
 public:
  void Begin(std::ostream& /*out*/, bool severalPaths) override { headings_ = severalPaths; }

  // As `head` does: a blank line goes before every heading but the first shown.
  bool OpensSection(ReportStatus status) const override { return headings_ && status == ReportStatus::Ok; }
  std::string_view SectionSeparator() const override { return "\n"; }

  void Write(std::ostream& out, const PathReport& report) const override {
    if (report.status != ReportStatus::Ok) return;
    std::string text;
    if (headings_) {
      text += "==> ";
      text += VisibleUtf8(report.path);
      text += " <==\n";
    }
    out << text;
    // A row at a time, so a file with very many long names is never held whole.
    // The names are escaped before the padding, which so counts what is seen.
    std::u16string row, function, library;
    for (const Declare& entry : report.imports) {
      if (!out) return;  // the run has stopped
      row.clear();
      function.clear();
      library.clear();
      AppendVisible(function, TextFromBytes(entry.function));
      AppendVisible(library, TextFromBytes(entry.library));
      AppendFixedWidthRow(row, function, library);
      out << Utf8FromUtf16(row) << '\n';
    }
  }

 private:
  bool headings_ = false;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeTextReport() { return std::make_unique<TextReport>(); }

}  // namespace brasq::cli
