#include "record/jsonl_record.h"

#include <memory>
#include <vector>

#include "platform/path_utf8.h"
#include "platform/utf8.h"
#include "record/record_format.h"

namespace brasq::record {

std::string JsonlRecord(PathView path, const LoadResult& result, std::string_view hash, std::string_view storedBytes,
                        const std::span<const capabilities::Capability>* capabilities, MemberOfArchive member,
                        const std::optional<FileDigests>* digests) {
  const std::string pathText = PathToUtf8(path);
  const std::string pathBytes = storedBytes.empty() ? PathBytesUnlessUtf8(path, pathText) : std::string(storedBytes);
  const std::string message = result.IsLoaded() ? std::string() : Utf8FromUtf16(MessageText(result.status));
  const std::string archiveText = PathToUtf8(member.archive);
  std::vector<std::string> memberText;
  for (const std::string& name : member.names) memberText.push_back(Utf8FromBytes(name));
  RecordView record{pathText, pathBytes, result, message, hash};
  if (capabilities) record.capabilities = *capabilities;
  record.archive = archiveText;
  record.member = memberText;
  if (digests && *digests) record.digests = &**digests;
  const std::unique_ptr<RecordFormat> format =
      MakeJsonlFormat({.capabilities = capabilities != nullptr, .digests = digests != nullptr});
  std::string text;
  format->Head(text, record);
  for (std::size_t i = 0; i < result.declares.size(); ++i) format->Row(text, record, i);
  format->Tail(text, record);
  return text;
}

}  // namespace brasq::record
