#pragma once
// One path of a run, loaded and written as its record. A maker belongs to one
// thread: it keeps the loader (reader and name storage) from path to path, and
// the record of its last path stays writable until its next load.
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

#include "analysis/loader.h"
#include "cli/path_source.h"
#include "cli/read_image.h"
#include "cli/record_format.h"
#include "platform/byte_stream.h"

namespace brasq::cli {

// What the run needs to know of a path before its record's text.
struct PathOutcome {
  LoadStatus status = LoadStatus::Loaded;
  std::string path;       // UTF-8, as the record shows it
  std::string errorLine;  // the line for standard error, or empty
};

class PathRecord {
 public:
  // Takes the text written so far, emptying it; false when the record is not
  // wanted any more (the run has stopped).
  using Spill = std::function<bool(std::string& text)>;

  // `standardInput` is read for the PATH "-"; `stop` is set when the run ends
  // early, and a record then ends at its next row group.
  PathRecord(const RecordFormat& format, ByteReader& standardInput, const std::atomic<bool>& stop)
      : format_(format), standardInput_(standardInput), stop_(stop) {}

  PathOutcome Load(const RunPath& path);
  // Appends the record of the path loaded last to `text`, handing `text` to
  // `spill` whenever it passes `spillAt` bytes. False when it ended early.
  bool Write(std::string& text, std::size_t spillAt, const Spill& spill);

 private:
  const RecordFormat& format_;
  ByteReader& standardInput_;
  const std::atomic<bool>& stop_;
  Loader loader_;
  InputImage input_;
  LoadResult result_;
  bool hasRecord_ = false;
  std::string path_;
  std::string pathBytes_;
  std::string message_;
  std::string hash_;
};

}  // namespace brasq::cli
