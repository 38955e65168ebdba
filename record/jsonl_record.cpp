/*
 * Builds a record's whole jsonl line in one string. It calls Head, then Row for every declare,
 * then Tail, on a jsonl format set up from what the record says was asked for.
 */
#include "record/jsonl_record.h"

#include <memory>

#include "record/record_format.h"

namespace brasq::record {

std::string JsonlRecord(const scan::Record& record) {
  const std::unique_ptr<RecordFormat> format =
      MakeJsonlFormat({.capabilities = record.capabilities.asked,
                       .digests = record.digests.asked,
                       .project = record.beyond.project != nullptr});
  std::string text;
  format->Head(text, record);
  for (std::size_t i = 0; i < record.result.declares.size(); ++i) format->Row(text, record, i);
  format->Tail(text, record);
  return text;
}

}  // namespace brasq::record
