#pragma once
// The jsonl record of one scan::Record as one string: what `--format jsonl`
// writes for it, for a caller that hands records on rather than streaming
// them (the Python module's Result.to_dict()).
#include <string>

#include "scan/record.h"

namespace brasq::record {

// The record's line, its newline included, with the digests, the
// capabilities and the project's facts when the record says they were asked
// for (the facts: when it holds them). It holds every row:
// for an image of tens of thousands of long names that is a large string,
// which the command line, writing a row at a time, never holds.
std::string JsonlRecord(const scan::Record& record);

}  // namespace brasq::record
