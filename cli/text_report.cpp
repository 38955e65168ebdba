#include <ostream>
#include <string>

#include "cli/report_writer.h"
#include "cli/utf8.h"

namespace brasq::cli {
namespace {

// The function column is 50 characters wide, counted in UTF-16 units as the
// window counts them; a longer name is followed by exactly one space.
constexpr std::size_t kFunctionColumnWidth = 50;

class TextReport final : public ReportWriter {
 public:
  explicit TextReport(std::ostream& out) : out_(out) {}

  void Begin(bool severalPaths) override { headings_ = severalPaths; }

  void Write(const PathReport& report) override {
    if (report.status != LoadStatus::Ok) return;
    std::string text;
    if (headings_) {
      // As `head` does: the blank line goes before every heading but the first shown.
      if (headingShown_) text += '\n';
      text += "==> ";
      text += report.path;
      text += " <==\n";
      headingShown_ = true;
    }
    for (const APIEntry& entry : report.imports) {
      text += Utf8FromUtf16(entry.FuncName);
      const std::size_t width = entry.FuncName.size();
      text.append(width < kFunctionColumnWidth ? kFunctionColumnWidth - width : 1, ' ');
      text += Utf8FromUtf16(entry.LibName);
      text += '\n';
    }
    out_ << text;
  }

 private:
  std::ostream& out_;
  bool headings_ = false;
  bool headingShown_ = false;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeTextReport(std::ostream& out) { return std::make_unique<TextReport>(out); }

}  // namespace brasq::cli
