/*
 * Builds one path's whole jsonl record as a string: the path, its bytes, message and declare hash
 * go into a RecordView, and the jsonl RecordFormat writes its head, a row per declare, then its
 * tail.
 */
#include "cli/jsonl_record.h"

#include <memory>

#include "cli/declare_hash.h"
#include "cli/path_utf8.h"
#include "cli/record_format.h"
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

std::string JsonlRecord(PathView path, const LoadResult& result, std::string_view storedBytes) {
  const std::string pathText = PathToUtf8(path);
  // Bytes stored earlier take precedence over ones worked out from the path.
  const std::string pathBytes = storedBytes.empty() ? PathBytesUnlessUtf8(path, pathText) : std::string(storedBytes);
  // Only a path that did not load has a message.
  const std::string message = result.IsLoaded() ? std::string() : Utf8FromUtf16(MessageText(result.status));
  // No declares give nullopt, so the hash is empty.
  const std::string hash = DeclareHash(result.declares).value_or(std::string());
  const RecordView record{pathText, pathBytes, result, message, hash};
  const std::unique_ptr<RecordFormat> format = MakeJsonlFormat();
  std::string text;
  format->Head(text, record);
  bool first = true;
  for (const Declare& declare : result.declares) {
    format->Row(text, record, declare, first);
    first = false;
  }
  format->Tail(text, record);
  return text;
}

}  // namespace brasq::cli
