#pragma once
// The records of one path, loaded and written in turn. A maker belongs to one
// thread: it keeps the loader (reader and name storage) from path to path.
// With archives read, a path whose content is an archive gives a record for
// each of its members, loaded from memory.
#include <atomic>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "analysis/loader.h"
#include "capabilities/matcher.h"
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
  // given, opens a path whose content is an archive as one. `rules`, when
  // given, are matched against each load (the records show the capabilities);
  // with `digests`, each load's bytes are read whole through the digests.
  // With `summarize`, each record's outcome carries the facts the run's
  // summary counts.
  RecordMaker(const record::RecordFormat& format, ByteReader& standardInput, const std::atomic<bool>& stop,
              const archives::ArchiveOptions* archives, const capabilities::RuleSet* rules, bool digests,
              bool summarize)
      : format_(format), standardInput_(standardInput), stop_(stop), archives_(archives), summarize_(summarize) {
    if (rules) matcher_.emplace(*rules, &stop_);
    loader_.TakeDigests(digests);
  }

  // Loads `path` and writes its records; false when they ended early.
  bool Make(const RunPath& path, RecordOutput output);

  // For a member of an archive: the archive's path and the member's names
  // (as record::RecordView has them); empty for any other path.
  struct MemberOf {
    std::string_view archive;
    std::span<const std::string> names;
  };

  // Writes the record of a load under a path (`pathBytes` as in
  // record::RecordView): what a path holds with --archives is written so,
  // each member's with `member`. `digests` are those of the loaded bytes,
  // when asked for and read. False when it ended early.
  bool Write(std::string_view path, std::string_view pathBytes, const LoadResult& result, const FileDigests* digests,
             RecordOutput output, MemberOf member = {});
  bool Stopped() const { return stop_.load(std::memory_order_relaxed); }

 private:
  // The digests of the last load, when asked for and read.
  const FileDigests* LoadDigests() const { return loader_.Digests() ? &*loader_.Digests() : nullptr; }

  const record::RecordFormat& format_;
  ByteReader& standardInput_;
  const std::atomic<bool>& stop_;
  const archives::ArchiveOptions* archives_;
  bool summarize_;
  Loader loader_;
  StandardInputImage input_;
  PathOutcome outcome_;
  std::string pathBytes_;
  std::string message_;
  std::string hash_;
  std::optional<capabilities::Matcher> matcher_;
};

}  // namespace brasq::cli
