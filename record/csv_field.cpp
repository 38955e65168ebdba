/*
 * Writes one CSV field as it is, or quoted with inner quotes doubled when it holds a comma, a
 * quote, CR or LF.
 */
#include "record/csv_field.h"

namespace brasq::record {

void AppendCsvField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out.push_back('"');
  for (const char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace brasq::record
