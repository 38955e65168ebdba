#include "cli/archive_members.h"

#include "platform/utf8.h"

namespace brasq::cli {

// A member's name is shown like any path: its bytes as UTF-8, U+FFFD where
// they are not, and then the path's own bytes beside it, with the name as
// stored where the archive library altered it. An empty name is the archive
// itself.
void ArchiveMembers::Loaded(const archives::MemberName& name, const LoadResult& result) {
  if (!written_) return;
  path_.assign(archivePath_);
  pathBytes_.clear();
  if (!name.shown.empty()) {
    const std::string shown = Utf8FromBytes(name.shown);
    const std::string_view stored = name.stored.empty() ? name.shown : name.stored;
    path_ = archives::JoinMemberPath(archivePath_, shown);
    if (!archiveBytes_.empty() || shown != stored) {
      pathBytes_ = archives::JoinMemberPath(archiveBytes_.empty() ? archivePath_ : archiveBytes_, stored);
    }
  }
  written_ = record_.Write(path_, name.shown.empty() ? archiveBytes_ : pathBytes_, result, output_);
}

}  // namespace brasq::cli
