#pragma once
#include <string>
#include <string_view>

namespace brasq::record {

// Appends one field of an RFC 4180 record: enclosed in double quotes, with inner
// quotes doubled, when it holds a comma, a double quote, CR or LF; else as is.
void AppendCsvField(std::string& out, std::string_view field);

}  // namespace brasq::record
