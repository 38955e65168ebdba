#include "record/fixed_width_row.h"
#include "record/name_spelling.h"
#include "record/record_format.h"
#include "record/visible_text.h"

namespace brasq::record {
namespace {

class TextFormat final : public RecordFormat {
 public:
  // As `head` does: a blank line goes before every heading but the first shown.
  bool OpensSection(LoadStatus status) const override { return status == LoadStatus::Loaded; }
  void Heading(std::string& out, std::string_view path) const override {
    out += "==> ";
    out += VisibleUtf8(path);
    out += " <==\n";
  }
  std::string_view SectionSeparator() const override { return "\n"; }

  // A path that did not load has no rows; its message went to standard error.
  void Head(std::string& /*out*/, const RecordView& /*record*/) const override {}
  void Tail(std::string& /*out*/, const RecordView& /*record*/) const override {}

  // The names are escaped before the padding, which so counts what is seen.
  void Row(std::string& out, const RecordView& /*record*/, const Declare& declare, bool /*first*/) const override {
    const std::size_t shown = NameSpelling::Visible().Append(out, declare.function);
    out.append(std::max(shown + 1, kFunctionFieldWidth) - shown, ' ');
    NameSpelling::Visible().Append(out, declare.library);
    out += '\n';
  }
};

}  // namespace

std::unique_ptr<RecordFormat> MakeTextFormat() { return std::make_unique<TextFormat>(); }

}  // namespace brasq::record
