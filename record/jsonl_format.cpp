#include "record/json_text.h"
#include "record/jsonl_record.h"
#include "record/name_spelling.h"
#include "record/record_format.h"
#include "record/text_pieces.h"

namespace brasq::record {
namespace {

class JsonlFormat final : public RecordFormat {
 public:
  bool ShowsHash() const override { return true; }

  void Head(std::string& out, const RecordView& record) const override {
    out += "{\"path\":";
    AppendJsonString(out, record.path);
    if (!record.pathBytes.empty()) {
      out += ",\"path_bytes\":\"";
      AppendBase64(out, record.pathBytes);
      out += '"';
    }
    out += ",\"status\":";
    AppendJsonString(out, StatusName(record.result.status));
    out += ",\"imports\":[";
  }

  void Row(std::string& out, const RecordView& /*record*/, const Declare& declare, bool first) const override {
    // The quotes around each name go in with the text beside them; names that
    // need no escape go in with them, all at once.
    const std::string_view open = first ? "{\"function\":\"" : ",{\"function\":\"";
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

  void Tail(std::string& out, const RecordView& record) const override {
    out += ']';
    if (record.result.IsLoaded()) {
      out += ",\"declhash\":";
      if (record.hash.empty()) {
        out += "null";
      } else {
        AppendJsonString(out, record.hash);
      }
    } else {
      out += ",\"message\":";
      AppendJsonString(out, record.message);
      out += ",\"reason\":{\"code\":";
      AppendJsonString(out, ReasonCodeName(record.result.reason->code));
      out += ",\"detail\":";
      AppendJsonString(out, record.result.reason->detail);
      out += '}';
    }
    out += "}\n";
  }

 private:
  static void AppendBase64(std::string& out, std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
      const auto group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 16 |
                                                    static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                                    static_cast<unsigned char>(bytes[i + 2]));
      for (int shift = 18; shift >= 0; shift -= 6) out += kDigits[group >> shift & 0x3F];
    }
    if (const std::size_t left = bytes.size() - i; left > 0) {
      std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
      if (left == 2) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
      out += kDigits[group >> 18 & 0x3F];
      out += kDigits[group >> 12 & 0x3F];
      out += left == 2 ? kDigits[group >> 6 & 0x3F] : '=';
      out += '=';
    }
  }

  const NameSpelling& json_ = NameSpelling::Json();
};

}  // namespace

std::unique_ptr<RecordFormat> MakeJsonlFormat() { return std::make_unique<JsonlFormat>(); }

}  // namespace brasq::record
