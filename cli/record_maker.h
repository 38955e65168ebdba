#pragma once
// The records of one path, loaded and written in turn. A maker belongs to one
// thread: it keeps the loader (reader and name storage) from path to path.
// With archives read, a path whose content is an archive gives a record for
// each of its members, loaded from memory.
#include <atomic>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "analysis/loader.h"
#include "cli/path_outcome.h"
#include "cli/run_path.h"
#include "cli/standard_input_image.h"
#include "record/record_format.h"
#include "cli/record_sink.h"
#include "platform/byte_stream.h"

namespace brasq::archives {
struct ArchiveOptions;
}

namespace brasq::cli {

class RecordMaker {
 public:
  // `standardInput` is read for the PATH "-"; `stop` is set when the run ends
  // early, and a record then ends at its next row group. `archives`, when
  // given, opens a path whose content is an archive as one.
  RecordMaker(const record::RecordFormat& format, ByteReader& standardInput, const std::atomic<bool>& stop,
             const archives::ArchiveOptions* archives)
      : format_(format), standardInput_(standardInput), stop_(stop), archives_(archives) {}

  // Loads `path` and writes its records; false when they ended early.
  bool Make(const RunPath& path, RecordOutput output);

  // For the members of an archive: loads bytes, and writes the record of a
  // load under a path (`pathBytes` as in record::RecordView). The declares of a load
  // stay valid until the next.
  LoadResult Load(std::span<const std::uint8_t> bytes) { return loader_.Load(bytes); }
  bool Write(std::string_view path, std::string_view pathBytes, const LoadResult& result, RecordOutput output);
  bool Stopped() const { return stop_.load(std::memory_order_relaxed); }

 private:
  const record::RecordFormat& format_;
  ByteReader& standardInput_;
  const std::atomic<bool>& stop_;
  const archives::ArchiveOptions* archives_;
  Loader loader_;
  StandardInputImage input_;
  PathOutcome outcome_;
  std::string pathBytes_;
  std::string message_;
  std::string hash_;
};

}  // namespace brasq::cli
