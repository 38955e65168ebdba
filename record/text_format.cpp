#include "capabilities/rule.h"
#include "record/fixed_width_row.h"
#include "record/name_spelling.h"
#include "record/record_format.h"
#include "record/rule_ids.h"
#include "record/visible_text.h"

namespace brasq::record {
namespace {

constexpr std::string_view kNoDeclares = "(no declares)\n";

// Each loaded file is a section, under a heading "==> PATH <==" when the run
// shows headings; as `head` does, a blank line goes before every section but
// the first. A path that did not load has no section.
class Sections final : public DocumentWriter {
 public:
  explicit Sections(bool headings) : headings_(headings) {}

  bool Before(std::string& out, const RecordStart& start) override {
    if (start.status != LoadStatus::Loaded) return true;
    if (sectionShown_) out += '\n';
    sectionShown_ = true;
    if (headings_) {
      out += "==> ";
      out += VisibleUtf8(start.path);
      out += " <==\n";
    }
    return true;
  }

 private:
  const bool headings_;
  bool sectionShown_ = false;
};

class TextFormat final : public RecordFormat {
 public:
  explicit TextFormat(const RecordFields& fields) : fields_(fields) {}

  std::unique_ptr<DocumentWriter> NewDocument(bool headings) const override {
    return std::make_unique<Sections>(headings);
  }

  // A path that did not load has no rows; its message went to standard error.
  // A loaded file's section begins with its SHA-256 when digests are asked for.
  void Head(std::string& out, const scan::Record& record) const override {
    if (!fields_.digests || !record.result.IsLoaded() || !record.digests.read) return;
    out += "sha256: ";
    out += record.digests.read->sha256;
    out += '\n';
  }

  // An image without rows says so, rather than leave an empty section (or,
  // for a single path, no output at all). After the rows, a line for each
  // rule that fired: "capability: RULE (NAMESPACE) [T1055.012, E1055.012]",
  // its ATT&CK ids, then its MBC ids.
  void Tail(std::string& out, const scan::Record& record) const override {
    if (record.result.IsLoaded() && record.result.declares.empty()) out += kNoDeclares;
    if (!fields_.capabilities) return;
    for (const capabilities::Capability& fired : record.capabilities.found) {
      out += "capability: ";
      out += VisibleUtf8(fired.rule->name);
      out += " (";
      out += VisibleUtf8(fired.rule->space);
      out += ") [";
      AppendRuleIds(out, *fired.rule);
      out += "]\n";
    }
  }

  // The names are escaped before the padding, which so counts what is seen.
  void Row(std::string& out, const scan::Record& record, std::size_t index) const override {
    const Declare& declare = record.result.declares[index];
    const std::size_t shown = NameSpelling::Visible().Append(out, declare.function);
    out.append(std::max(shown + 1, kFunctionFieldWidth) - shown, ' ');
    NameSpelling::Visible().Append(out, declare.library);
    out += '\n';
  }

 private:
  RecordFields fields_;
};

}  // namespace

std::unique_ptr<RecordFormat> MakeTextFormat(const RecordFields& fields) { return std::make_unique<TextFormat>(fields); }

}  // namespace brasq::record
