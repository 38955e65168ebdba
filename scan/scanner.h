#pragma once
// One input to its records, the same way for every front end: a path, a file
// inside a folder, bytes in memory, or an input that could not be read at
// all. A Scanner belongs to one thread and keeps its loader (reader and name
// storage) and its matcher from input to input.
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "analysis/loader.h"
#include "capabilities/matcher.h"
#include "platform/folder_handle.h"
#include "platform/path_text.h"
#include "scan/record.h"
#include "scan/scan_options.h"

namespace brasq::scan {

// A file inside a folder, opened through the folder (a walk's file, whose full
// path may be longer than the system accepts).
struct FileInFolder {
  const FolderHandle* folder;
  PathView name;
};

struct Input {
  // The path its records show, as given.
  PathView path;
  // Where its bytes are: a file to open (exactly this path), a file in a
  // folder, bytes in memory (read only during the scan), or, for an input
  // never read, why.
  std::variant<PathView, FileInFolder, std::span<const std::uint8_t>, LoadReason> source;
  // `path` is what is left of a longer text: the record shows it followed by
  // kCutShort, and never its bytes.
  bool cutShort = false;
};

class RecordVisitor {
 public:
  // One record of the input, valid during the call; false when no more are
  // wanted, which ends the scan.
  virtual bool Visit(const Record& record) = 0;

 protected:
  ~RecordVisitor() = default;
};

class Scanner {
 public:
  // `stop`, when given and set, ends a scan at its next member or group of
  // hashed rows. The rule set of the options outlives the scanner.
  explicit Scanner(ScanOptions options = {}, const std::atomic<bool>* stop = nullptr);

  // Scans with other options from now on; the loader keeps its buffers (a
  // front end whose every call has options of its own keeps one a thread).
  void SetOptions(ScanOptions options);

  // Gives `visitor` the records of `input`: one, or with archives one for each
  // member of an archive, in archive order. False when they ended early (the
  // visitor wanted no more, or the stop was set).
  bool Scan(const Input& input, RecordVisitor& visitor);

 private:
  class MemberRecords;

  bool Stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }
  // The record of one load under the path in hand (or, with `member`, of a
  // member under ARCHIVE!MEMBER); false as for Scan.
  bool Visit(const LoadResult& result, const FileDigests* digests, RecordVisitor& visitor,
             const archives::MemberName* member = nullptr);

  ScanOptions options_;
  const std::atomic<bool>* stop_;
  Loader loader_;
  std::optional<capabilities::Matcher> matcher_;
  // The input's path as its records show it, and its bytes where that text
  // cannot spell them.
  std::string path_;
  std::string pathBytes_;
  // The member in hand, as its record shows it.
  std::string memberPath_;
  std::string memberBytes_;
  std::vector<std::string> memberParts_;
  std::string message_;
  std::string hash_;
  std::string set_;
};

}  // namespace brasq::scan
