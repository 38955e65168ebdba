#include "capabilities/rule.h"
#include "record/beyond_declares.h"
#include "record/fixed_width_row.h"
#include "record/name_spelling.h"
#include "record/record_format.h"
#include "record/visible_text.h"

namespace brasq::record {
namespace {

constexpr std::string_view kNoDeclares = "(no declares)\n";
constexpr std::string_view kPeImportsHeading = "pe imports:\n";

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
  // A loaded file's section begins with its SHA-256 when digests are asked
  // for, then its project's lines when they are.
  void Head(std::string& out, const scan::Record& record) const override {
    if (!record.result.IsLoaded()) return;
    if (fields_.digests && record.digests.read) {
      out += "sha256: ";
      out += record.digests.read->sha256;
      out += '\n';
    }
    if (fields_.project && record.beyond.project) AppendTextProject(out, *record.beyond.project);
  }

  // An image without rows says so, rather than leave an empty section (or,
  // for a single path, no output at all). After the rows, the PE imports
  // under their heading, laid out as the rows, then a line for each rule that
  // fired: "capability: RULE (NAMESPACE) [T1055.012, T1106]".
  void Tail(std::string& out, const scan::Record& record) const override {
    if (record.result.IsLoaded() && record.result.declares.empty()) out += kNoDeclares;
    if (const PeImports* imports = record.beyond.imports; imports && record.result.IsLoaded()) {
      if (imports->note) {
        out += "pe imports: not read: ";
        out += VisibleUtf8(*imports->note);
        out += '\n';
      } else if (!imports->imports.empty()) {
        out += kPeImportsHeading;
        for (const PeImport& imported : imports->imports) AppendRow(out, imported.function, imported.library);
      }
    }
    if (!fields_.capabilities) return;
    for (const capabilities::Capability& fired : record.capabilities.found) {
      out += "capability: ";
      out += VisibleUtf8(fired.rule->name);
      out += " (";
      out += VisibleUtf8(fired.rule->space);
      out += ") [";
      bool first = true;
      for (const std::string& entry : fired.rule->attack) {
        const std::string_view id = capabilities::AttackId(entry);
        if (id.empty()) continue;
        if (!first) out += ", ";
        out += id;
        first = false;
      }
      out += "]\n";
    }
  }

  // The names are escaped before the padding, which so counts what is seen.
  void Row(std::string& out, const scan::Record& record, std::size_t index) const override {
    const Declare& declare = record.result.declares[index];
    AppendRow(out, declare.function, declare.library);
  }

 private:
  static void AppendRow(std::string& out, std::string_view function, std::string_view library) {
    const std::size_t shown = NameSpelling::Visible().Append(out, function);
    out.append(std::max(shown + 1, kFunctionFieldWidth) - shown, ' ');
    NameSpelling::Visible().Append(out, library);
    out += '\n';
  }

  RecordFields fields_;
};

}  // namespace

std::unique_ptr<RecordFormat> MakeTextFormat(const RecordFields& fields) { return std::make_unique<TextFormat>(fields); }

}  // namespace brasq::record
