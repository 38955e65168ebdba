#include "cli/jsonl_record.h"

#include <optional>
#include <ostream>
#include <string>

#include "cli/declare_hash.h"
#include "cli/json_text.h"
#include "cli/utf8.h"

namespace brasq::cli {

std::string_view StatusName(LoadStatus status) {
  switch (status) {
    case LoadStatus::Loaded: return "ok";
    case LoadStatus::Rejected: return "rejected";
    case LoadStatus::Unreadable: return "error";
  }
  return "error";
}

void WriteJsonlRecord(std::ostream& out, std::string_view pathUtf8, const LoadResult& result) {
  std::string text = "{\"path\":";
  AppendJsonString(text, pathUtf8);
  text += ",\"status\":";
  AppendJsonString(text, StatusName(result.status));
  text += ",\"imports\":[";
  out << text;
  bool first = true;
  for (const Declare& entry : result.declares) {
    if (!out) return;  // the run has stopped
    text = first ? "{\"function\":" : ",{\"function\":";
    AppendJsonString(text, Utf8FromName(entry.function));
    text += ",\"library\":";
    AppendJsonString(text, Utf8FromName(entry.library));
    text += '}';
    out << text;
    first = false;
  }
  text = "]";
  if (result.IsLoaded()) {
    text += ",\"declhash\":";
    const std::optional<std::string> hash = DeclareHash(result.declares);
    if (hash) {
      AppendJsonString(text, *hash);
    } else {
      text += "null";
    }
  } else {
    text += ",\"message\":";
    AppendJsonString(text, Utf8FromUtf16(MessageText(result.status)));
    text += ",\"reason\":{\"code\":";
    AppendJsonString(text, ReasonCodeName(result.reason->code));
    text += ",\"detail\":";
    AppendJsonString(text, result.reason->detail);
    text += '}';
  }
  text += "}\n";
  out << text;
}

}  // namespace brasq::cli
