/*
 * Writes each record as one JSON object on a single line, built in three calls. Head opens the
 * object with the path, the path's raw bytes, any archive membership and the status, then opens
 * the declares array. Row adds one declare object for each index. Tail closes the array and adds
 * either the loaded image's imports, hashes and project, or the failure's message and reason. It
 * then adds the digests and capabilities when the fields ask for them, and ends with a newline.
 */
#include <optional>
#include <string>
#include <string_view>

#include "capabilities/rule.h"
#include "record/beyond_declares.h"
#include "record/json_text.h"
#include "record/jsonl_record.h"
#include "record/name_spelling.h"
#include "record/record_format.h"
#include "record/rule_ids.h"
#include "record/text_pieces.h"

namespace brasq::record {
namespace {

class JsonlFormat final : public RecordFormat {
 public:
  explicit JsonlFormat(const RecordFields& fields) : fields_(fields) {}

  bool ShowsHash() const override { return true; }

  void Head(std::string& out, const scan::Record& record) const override {
    out += "{\"path\":";
    AppendJsonString(out, record.path);
    // The raw path bytes are added, base64-encoded, only when the record holds some.
    if (!record.pathBytes.empty()) {
      out += ",\"path_bytes\":\"";
      AppendBase64(out, record.pathBytes);
      out += '"';
    }
    // A member of an archive names the archive and the chain of member names inside it, outermost
    // first as stored.
    if (record.member.IsMember()) {
      out += ",\"archive\":";
      AppendJsonString(out, record.member.archive);
      out += ",\"member\":[";
      for (std::size_t i = 0; i < record.member.parts.size(); ++i) {
        if (i > 0) out += ',';
        AppendJsonString(out, record.member.parts[i]);
      }
      out += ']';
    }
    out += ",\"status\":";
    AppendJsonString(out, StatusName(record.result.status));
    out += ",\"declares\":[";
  }

  void Row(std::string& out, const scan::Record& record, std::size_t index) const override {
    const Declare& declare = record.result.declares[index];
    // Only index 0 opens without a comma, so rows must be written starting at 0 and in order for
    // the array to be valid JSON.
    const bool first = index == 0;
    // The quotes around each name go in with the text beside them; names that
    // need no escape go in with them, all at once.
    const std::string_view open = first ? "{\"function\":\"" : ",{\"function\":\"";
    // For a declare by ordinal, the function is written without passing through the spelling
    // table, and the ordinal key comes before the library.
    if (declare.ordinal != 0) {
      // A declare by ordinal: its function "#N" needs no escape.
      AppendPieces(out, {open, declare.function, "\",\"ordinal\":", std::to_string(declare.ordinal), ",\"library\":\""});
      json_.Append(out, declare.library);
      out += "\"}";
      return;
    }
    // In the common case, where neither name needs an escape, the whole object goes in with one
    // append of its pieces.
    if (json_.AllAsIs(declare.function) && json_.AllAsIs(declare.library)) {
      AppendPieces(out, {open, declare.function, "\",\"library\":\"", declare.library, "\"}"});
      return;
    }
    out += open;
    json_.Append(out, declare.function);
    out += "\",\"library\":\"";
    json_.Append(out, declare.library);
    out += "\"}";
  }

  void Tail(std::string& out, const scan::Record& record) const override {
    out += ']';
    // A record that did not load has no hashes or project; it is given a message and a reason
    // instead.
    if (record.result.IsLoaded()) {
      if (record.beyond.imports) AppendJsonPeImports(out, *record.beyond.imports);
      AppendHash(out, ",\"declhash\":", record.declareHash);
      AppendHash(out, ",\"declset\":", record.declareSet);
      if (fields_.project && record.beyond.project) {
        out += ",\"project\":";
        AppendJsonProject(out, *record.beyond.project);
      }
    } else {
      out += ",\"message\":";
      AppendJsonString(out, record.message);
      out += ",\"reason\":{\"code\":";
      // The reason is dereferenced without a check, so a record that did not load must hold one.
      AppendJsonString(out, ReasonCodeName(record.result.reason->code));
      out += ",\"detail\":";
      AppendJsonString(out, record.result.reason->detail);
      out += '}';
    }
    if (fields_.digests) AppendDigests(out, record.digests.read);
    if (fields_.capabilities) AppendCapabilities(out, record);
    out += "}\n";
  }

 private:
  // `key` and the hash, or null for an image without rows.
  static void AppendHash(std::string& out, std::string_view key, std::optional<std::string_view> hash) {
    out += key;
    // Both a missing hash and an empty one become null, as for an image with no rows.
    if (hash.value_or("").empty()) {
      out += "null";
    } else {
      AppendJsonString(out, *hash);
    }
  }

  // "md5","sha1","sha256": lower-case hex, or null where the bytes could not be read.
  static void AppendDigests(std::string& out, const FileDigests* digests) {
    // A null `digests` makes all three keys null; they are still written so that the keys are
    // always present.
    const std::pair<std::string_view, const std::string*> fields[] = {
        {",\"md5\":", digests ? &digests->md5 : nullptr},
        {",\"sha1\":", digests ? &digests->sha1 : nullptr},
        {",\"sha256\":", digests ? &digests->sha256 : nullptr}};
    for (const auto& [name, hex] : fields) {
      out += name;
      if (hex) {
        AppendJsonString(out, *hex);
      } else {
        out += "null";
      }
    }
  }

  // "capabilities":[{"rule","namespace","attack":[{...}],"mbc":[{...}],"declares":[{"function","library"},...],
  // "pe_imports":[{"library","function"},...],"components":[{"file","progid","clsid"},...]},...]: the rows of
  // each source that took part.
  void AppendCapabilities(std::string& out, const scan::Record& record) const {
    out += ",\"capabilities\":[";
    bool firstRule = true;
    for (const capabilities::Capability& fired : record.capabilities.found) {
      out += firstRule ? "{\"rule\":" : ",{\"rule\":";
      firstRule = false;
      AppendJsonString(out, fired.rule->name);
      out += ",\"namespace\":";
      AppendJsonString(out, fired.rule->space);
      out += ',';
      AppendRuleIdsJson(out, *fired.rule);
      // Rows come in source order: declares, then imports, then components.
      const capabilities::Calls& calls = record.capabilities.matched;
      // `k` is shared by the three loops below. Each loop picks up at the row where the one before
      // it stopped, which relies on the rows being sorted by source.
      std::size_t k = 0;
      out += ",\"declares\":[";
      for (bool first = true; k < fired.rows.size(); ++k, first = false) {
        const capabilities::RowAt at = capabilities::RowOf(calls, fired.rows[k]);
        // The first row that is not a declare ends this loop and leaves `k` pointing at it for the
        // imports loop.
        if (at.source != capabilities::RowSource::Declare) break;
        const Declare& declare = calls.declares[at.index];
        out += first ? "{\"function\":\"" : ",{\"function\":\"";
        json_.Append(out, declare.function);
        out += "\",\"library\":\"";
        json_.Append(out, declare.library);
        out += "\"}";
      }
      out += "],\"pe_imports\":[";
      for (bool first = true; k < fired.rows.size(); ++k, first = false) {
        const capabilities::RowAt at = capabilities::RowOf(calls, fired.rows[k]);
        if (at.source != capabilities::RowSource::PeImport) break;
        if (!first) out += ',';
        AppendJsonPeImport(out, calls.imports[at.index]);
      }
      out += "],\"components\":[";
      // Every row left over is treated as a component; its source is not checked again.
      for (bool first = true; k < fired.rows.size(); ++k, first = false) {
        if (!first) out += ',';
        AppendJsonComponent(out, calls.components[capabilities::RowOf(calls, fired.rows[k]).index]);
      }
      out += "]}";
    }
    out += ']';
  }

  // Standard base64 with "=" padding. For example, "ab" (0x61 0x62) makes group 0x616200, whose
  // 6-bit values 24, 22 and 8 give "YWI", and one "=" completes "YWI=".
  static void AppendBase64(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
      const auto group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 16 |
                                                    static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                                    static_cast<unsigned char>(bytes[i + 2]));
      for (int shift = 18; shift >= 0; shift -= 6) out += kDigits[group >> shift & 0x3F];
    }
    // One byte left gives two digits and "=="; two bytes left give three digits and "=".
    if (const std::size_t left = bytes.size() - i; left > 0) {
      std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
      if (left == 2) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
      out += kDigits[group >> 18 & 0x3F];
      out += kDigits[group >> 12 & 0x3F];
      out += left == 2 ? kDigits[group >> 6 & 0x3F] : '=';
      out += '=';
    }
  }

  // The shared Json table is looked up once, when the format is built, rather than on every row.
  const NameSpelling& json_ = NameSpelling::Json();
  RecordFields fields_;
};

}  // namespace

std::unique_ptr<RecordFormat> MakeJsonlFormat(const RecordFields& fields) {
  return std::make_unique<JsonlFormat>(fields);
}

}  // namespace brasq::record
