#pragma once
// The records of one run path, scanned and written in turn. One belongs to one
// thread: its scanner keeps the loader and the matcher from path to path.
// With archives read, a path whose content is an archive gives a record for
// each of its members.
#include <atomic>
#include <string>

#include "cli/path_outcome.h"
#include "cli/record_sink.h"
#include "cli/run_path.h"
#include "cli/standard_input_image.h"
#include "platform/byte_stream.h"
#include "record/record_format.h"
#include "scan/scanner.h"

namespace brasq::cli {

class PathRecords final : private scan::RecordVisitor {
 public:
  // `options` are the run's, which ask for the declare hash when the format
  // shows it or the summary counts it. `standardInput` is read for
  // the PATH "-"; `stop` is set when the run ends early, and a record then
  // ends at its next row group. With `summarize`, each record's outcome
  // carries the facts the run's summary counts.
  PathRecords(const record::RecordFormat& format, const scan::ScanOptions& options, ByteReader& standardInput,
              const std::atomic<bool>& stop, bool summarize)
      : format_(format), standardInput_(standardInput), stop_(stop), summarize_(summarize), scanner_(options, &stop) {}

  // Scans `path` and writes its records; false when they ended early.
  bool Make(const RunPath& path, RecordOutput output);

 private:
  bool Visit(const scan::Record& record) override;
  bool Stopped() const { return stop_.load(std::memory_order_relaxed); }

  const record::RecordFormat& format_;
  ByteReader& standardInput_;
  const std::atomic<bool>& stop_;
  bool summarize_;
  bool memberSeen_ = false;  // whether the path being made has given a member's record yet
  scan::Scanner scanner_;
  StandardInputImage input_;
  PathOutcome outcome_;
  RecordOutput* output_ = nullptr;  // the path's, during Make
};

}  // namespace brasq::cli
