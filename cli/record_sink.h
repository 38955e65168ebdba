#pragma once
// Where the records a path gives go, in order: each is opened, its text handed
// over in parts as it grows, then closed. A path gives one record, or with
// --archives one for each member of an archive.
#include <cstddef>
#include <string>

#include "cli/path_outcome.h"

namespace brasq::cli {

// What a record that goes straight to the output gathers before it is handed over.
inline constexpr std::size_t kStreamedSpillBytes = 64 * 1024;

class RecordSink {
 public:
  // Before the record's text: what the run shows ahead of it.
  virtual void Open(const PathOutcome& outcome) = 0;
  // Takes the record's text so far, leaving `text` empty or, while the sink
  // holds it, growing; false when no more is wanted (the run has stopped).
  virtual bool Spill(std::string& text) = 0;
  // The record's end, `text` its last part; false as for Spill.
  virtual bool Close(const PathOutcome& outcome, std::string& text) = 0;

 protected:
  ~RecordSink() = default;
};

// Where a path's records are written: `text` gathers a record and goes to
// `sink` whenever it passes `spillAt` bytes, and at the record's end.
struct RecordOutput {
  std::string& text;
  std::size_t spillAt;
  RecordSink& sink;
};

}  // namespace brasq::cli
