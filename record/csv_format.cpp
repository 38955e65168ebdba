#include "record/csv_field.h"
#include "record/name_spelling.h"
#include "capabilities/rule.h"
#include "record/record_format.h"
#include "record/text_pieces.h"

namespace brasq::record {
namespace {

// RFC 4180 ends every record, the header included, with CR LF.
constexpr std::string_view kRecordEnd = "\r\n";

// A name as a field: quoted when it holds a comma, a quote or a line break
// (all ASCII, so the stored bytes tell), its quotes doubled.
void AppendNameField(std::string& out, std::string_view name) {
  if (name.find_first_of(",\"\r\n") == std::string_view::npos) {
    NameSpelling::Plain().Append(out, name);
    return;
  }
  out += '"';
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t quote = std::min(name.find('"', at), name.size());
    NameSpelling::Plain().Append(out, name.substr(at, quote - at));
    if (quote < name.size()) out += "\"\"";
    at = quote + 1;
  }
  out += '"';
}

// The header names the columns, those of the fields asked for included.
class Header final : public DocumentWriter {
 public:
  explicit Header(const RecordFields& fields) : fields_(fields) {}

  void Begin(std::string& out) override {
    out += "path,function,library,declhash,declset,status,reason";
    if (fields_.digests) out += ",md5,sha1,sha256";
    if (fields_.capabilities) out += ",capabilities";
    if (fields_.project) out += ",project";
    out += kRecordEnd;
  }

 private:
  RecordFields fields_;
};

class CsvFormat final : public RecordFormat {
 public:
  explicit CsvFormat(const RecordFields& fields) : fields_(fields) {}

  std::unique_ptr<DocumentWriter> NewDocument(bool /*headings*/) const override {
    return std::make_unique<Header>(fields_);
  }
  bool ShowsHash() const override { return true; }

  void Head(std::string& /*out*/, const scan::Record& /*record*/) const override {}

  void Row(std::string& out, const scan::Record& record, std::size_t index) const override {
    const Declare& declare = record.result.declares[index];
    AppendCsvField(out, record.path);
    out += ',';
    AppendNameField(out, declare.function);
    out += ',';
    AppendNameField(out, declare.library);
    AppendOutcome(out, record);
    if (fields_.capabilities) {
      out += ',';
      AppendCsvField(out, RowCapabilities(record, index));
    }
    AppendProject(out, record);
    out += kRecordEnd;
  }

  // A path without rows still gets its record, so that a table of the
  // records lists every path: a file that did not load (its message also
  // went to standard error) or an image that declares nothing. So does a file
  // on which rules fired that no declare took part in (through PE imports,
  // components, or `not:` alone): that row, without a function, names them.
  void Tail(std::string& out, const scan::Record& record) const override {
    const std::string fileCapabilities = fields_.capabilities ? FileCapabilities(record) : std::string();
    if (!record.result.declares.empty() && fileCapabilities.empty()) return;
    AppendCsvField(out, record.path);
    out += ",,";
    AppendOutcome(out, record);
    if (fields_.capabilities) {
      out += ',';
      AppendCsvField(out, fileCapabilities);
    }
    AppendProject(out, record);
    out += kRecordEnd;
  }

 private:
  // The fields after the names: the declare hash and set hash, the status,
  // the reason's code, and the digests when asked for.
  void AppendOutcome(std::string& out, const scan::Record& record) const {
    // Hex digits: never quoted.
    AppendPieces(out, {",", record.declareHash.value_or(""), ",", record.declareSet.value_or(""), ","});
    out += StatusName(record.result.status);
    out += ',';
    if (record.result.reason) out += ReasonCodeName(record.result.reason->code);  // letters and '-': never quoted
    if (fields_.digests) {
      // Empty where the bytes could not be read whole.
      if (record.digests.read) {
        AppendPieces(out, {",", record.digests.read->md5, ",", record.digests.read->sha1, ",", record.digests.read->sha256});
      } else {
        out += ",,,";
      }
    }
  }

  // The project's name, when asked for: empty where the record has none.
  void AppendProject(std::string& out, const scan::Record& record) const {
    if (!fields_.project) return;
    out += ',';
    if (record.beyond.project && record.beyond.project->name) AppendNameField(out, *record.beyond.project->name);
  }

  // The rules row `index` took part in, joined by ";".
  static std::string RowCapabilities(const scan::Record& record, std::size_t index) {
    std::string names;
    if (!record.capabilities.rows) return names;
    for (const std::uint32_t fired : record.capabilities.rows->Of(index)) {
      AppendRuleName(names, *record.capabilities.found[fired].rule);
    }
    return names;
  }

  // The rules that fired with no declare among their rows (rows list the
  // declares first), joined by ";".
  static std::string FileCapabilities(const scan::Record& record) {
    std::string names;
    const std::size_t declares = record.capabilities.matched.declares.size();
    for (const capabilities::Capability& found : record.capabilities.found) {
      if (found.rows.empty() || found.rows.front() >= declares) AppendRuleName(names, *found.rule);
    }
    return names;
  }

  // A ";" or "\" in a name is written after a "\", so that a reader splits
  // at the ";" alone that has no "\" before it and no name runs into the next.
  static void AppendRuleName(std::string& names, const capabilities::Rule& rule) {
    if (!names.empty()) names += ';';
    for (const char c : rule.name) {
      if (c == ';' || c == '\\') names += '\\';
      names += c;
    }
  }

  RecordFields fields_;
};

}  // namespace

std::unique_ptr<RecordFormat> MakeCsvFormat(const RecordFields& fields) { return std::make_unique<CsvFormat>(fields); }

}  // namespace brasq::record
