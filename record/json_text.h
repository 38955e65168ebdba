#pragma once
#include <string>
#include <string_view>

namespace brasq::record {

// Appends `utf8` (valid UTF-8) as a JSON string literal, quotes included.
// Quotation mark, reverse solidus and every control character below U+0020 are
// escaped, since names may hold any byte but zero; all else stays as UTF-8.
void AppendJsonString(std::string& out, std::string_view utf8);

}  // namespace brasq::record
