#pragma once
// The jsonl record of one path: what `--format jsonl` writes for it, and what
// the Python module's Result.to_dict() parses, so that both say the same.
#include <iosfwd>
#include <string_view>

#include "analysis/load_result.h"

namespace brasq::cli {

// The status of a record: "ok", "rejected" or "error".
std::string_view StatusName(LoadStatus status);

// Writes the record of `result` for the path shown as `pathUtf8` (valid UTF-8),
// its newline included, to `out` a row at a time: a hostile image may list tens
// of thousands of very long names, which need not all be held as one line.
// Stops early once `out` has failed.
void WriteJsonlRecord(std::ostream& out, std::string_view pathUtf8, const LoadResult& result);

}  // namespace brasq::cli
