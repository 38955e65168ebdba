/*
 * Hands out run paths one at a time: operands first, then list lines, each fetched by FetchGiven.
 * With recursion, a given path that is a folder is replaced by the entries of a folder walk, and
 * Next drains that walk before fetching again. The globs judge only listed lines; an operand is
 * always taken.
 */
#include "cli/path_source.h"

#include <filesystem>

#include "cli/path_to_open.h"
#include "platform/path_utf8.h"
#include "scan/folder_walk.h"

namespace brasq::cli {

namespace {

RunPath FromWalk(scan::WalkedEntry walked) {
  RunPath path(std::move(walked.path));
  path.folder = std::move(walked.folder);
  path.name = std::move(walked.name);
  path.folderError = walked.folderError;
  return path;
}

}  // namespace

PathSource::PathSource(std::span<const PathText> operands, PathListReader* list, bool recursive,
                       PathText standardInputName, const scan::PathGlobs& globs)
    : operands_(operands),
      list_(list),
      recursive_(recursive),
      standardInputName_(std::move(standardInputName)),
      globs_(globs) {}

PathSource::~PathSource() = default;

std::optional<RunPath> PathSource::Next() {
  for (;;) {
    if (walk_) {
      if (std::optional<scan::WalkedEntry> walked = walk_->Next()) return FromWalk(std::move(*walked));
      walk_.reset();
    }
    bool listed = false;
    std::optional<RunPath> next = FetchGiven(listed);
    if (!next) return next;
    const bool chosen = listed && !globs_.Empty();
    std::error_code error;
    // A path is taken as it stands unless recursion is on and it names a folder; a status error
    // counts as not a folder.
    if (!recursive_ || next->tooLong || next->standardInput ||
        !std::filesystem::is_directory(std::filesystem::status(PathToOpen(next->path), error))) {
      if (chosen && !globs_.TakesListedFile(scan::GlobbedPath(next->path))) continue;
      return next;
    }
    if (chosen && !globs_.EntersListedFolder(scan::GlobbedPath(next->path))) continue;
    const PathText folder = PathToOpen(next->path);
    if (!walk_) walk_ = std::make_unique<scan::FolderWalk>(globs_);
    // An entry returned by Start is handed out at once; otherwise the loop goes round and draws
    // from the walk.
    if (std::optional<scan::WalkedEntry> failed = walk_->Start(folder)) return FromWalk(std::move(*failed));
  }
}

std::optional<RunPath> PathSource::FetchGiven(bool& listed) {
  listed = false;
  if (!operands_.empty()) {
    RunPath next(operands_.front());
    // Only the exact operand "-" means standard input, which is then shown under
    // standardInputName.
    next.standardInput = next.path == PathText(1, PathChar('-'));
    if (next.standardInput) next.path = standardInputName_;
    operands_ = operands_.subspan(1);
    return next;
  }
  if (!list_) return std::nullopt;
  const std::optional<ListLine> line = list_->Next();
  if (!line) return std::nullopt;
  listed = true;
  RunPath next(PathFromUtf8(line->text), line->tooLong);
  // On Windows a line short enough in bytes may still decode to too many units.
  if (next.path.size() > kLongestPath) {
    next.path.resize(kLongestPath);
    next.tooLong = true;
  }
  return next;
}

// Only a list read can wait: pending operands or a walk in progress supply the next path first.
bool PathSource::NextMayWait() const { return operands_.empty() && !walk_ && list_ && list_->NeedsRead(); }

}  // namespace brasq::cli
