/*
 * Loads one run path into the maker's kept result, then writes it as a record through the format.
 * Load picks the source: an unreadable folder returns its error line and leaves no record, a
 * too-long line becomes a PathTooLong result, standard input is read into an image first, and any
 * other path is loaded by name. Write appends head, rows and tail, spilling as the text grows, and
 * writes nothing until a Load has left a record.
 */
#include "cli/path_record.h"

#include <cstring>

#include "cli/declare_hash.h"
#include "cli/path_to_open.h"
#include "cli/path_utf8.h"
#include "cli/utf8.h"

namespace brasq::cli {
namespace {

// Follows the part of a too-long list line that was kept, in its record.
constexpr std::string_view kCutShort = "\u2026";  // …
// Rows written between two looks at whether the run has stopped.
constexpr std::size_t kRowsBetweenStops = 256;

// Why a list line was not opened as a path.
LoadReason TooLongForAPath() {
#ifdef _WIN32
  // On Windows the limit is counted in UTF-16 units, elsewhere in bytes, so the detail names the
  // unit.
  const std::string longest = std::to_string(kLongestPath) + " UTF-16 units";
#else
  const std::string longest = std::to_string(kLongestPath) + " bytes";
#endif
  return {ReasonCode::PathTooLong,
          "the list line is longer than the longest path the system accepts (" + longest + ")"};
}

}  // namespace

PathOutcome PathRecord::Load(const RunPath& path) {
  hasRecord_ = false;
  path_ = PathToUtf8(path.path);
  if (path.folderError) {
    return {LoadStatus::Unreadable, path_, path_ + ": cannot read the folder: " + path.folderError.message()};
  }
  pathBytes_ = PathBytesUnlessUtf8(path.path, path_);
  if (path.tooLong) {
    path_ += kCutShort;
    pathBytes_.clear();
    result_ = LoadResult::NotLoaded(TooLongForAPath());
  } else if (!path.standardInput) {
    result_ = loader_.Load(PathToOpen(path.path));
  } else if (std::optional<LoadReason> unread = input_.Read(standardInput_, kLargestInputImage)) {
    result_ = LoadResult::NotLoaded(std::move(*unread));
  } else {
    result_ = loader_.Load(input_.Bytes());
  }
  // Set only after a result exists, so a folder error above leaves Write with nothing to write.
  hasRecord_ = true;
  hash_.clear();
  if (result_.IsLoaded()) {
    message_.clear();
    if (format_.ShowsHash()) hash_ = DeclareHash(result_.declares).value_or(std::string());
    return {LoadStatus::Loaded, path_, {}};
  }
  message_ = Utf8FromUtf16(MessageText(result_.status));
  return {result_.status, path_, path_ + ": " + message_ + " (" + std::string(ReasonCodeName(result_.reason->code)) + ": " +
                              result_.reason->detail + ")"};
}

bool PathRecord::Write(std::string& text, std::size_t spillAt, const Spill& spill) {
  if (!hasRecord_) return true;
  const RecordView record{path_, pathBytes_, result_, message_, hash_};
  format_.Head(text, record);
  bool first = true;
  std::size_t row = 0;
  for (const Declare& declare : result_.declares) {
    // Stop is read only on every 256th row; a record of 255 rows never reads it.
    if (++row % kRowsBetweenStops == 0 && stop_.load(std::memory_order_relaxed)) return false;
    format_.Row(text, record, declare, first);
    first = false;
    // Once the text reaches spillAt it is handed on; a false spill means the record is no longer
    // wanted.
    if (text.size() >= spillAt && !spill(text)) return false;
  }
  format_.Tail(text, record);
  return true;
}

}  // namespace brasq::cli
