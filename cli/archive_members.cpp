#include "cli/archive_members.h"

#include "platform/utf8.h"

namespace brasq::cli {

void ArchiveMembers::Member(const archives::MemberName& name, std::span<const std::uint8_t> bytes) {
  Write(name, record_.Load(bytes));
}

void ArchiveMembers::Unreadable(const archives::MemberName& name, LoadReason reason) {
  // The archive library's messages are its own text, not always UTF-8.
  reason.detail = Utf8FromBytes(reason.detail);
  Write(name, LoadResult::NotLoaded(std::move(reason)));
}

// A member's name is shown like any path: its bytes as UTF-8, U+FFFD where
// they are not, and then the path's own bytes beside it, with the name as
// stored where the archive library altered it. An empty name is the archive
// itself.
void ArchiveMembers::Write(const archives::MemberName& name, const LoadResult& result) {
  if (!written_) return;
  path_.assign(archivePath_);
  pathBytes_.clear();
  if (!name.shown.empty()) {
    const std::string shown = Utf8FromBytes(name.shown);
    const std::string_view stored = name.stored.empty() ? name.shown : name.stored;
    path_ += '!';
    path_ += shown;
    if (!archiveBytes_.empty() || shown != stored) {
      pathBytes_.assign(archiveBytes_.empty() ? archivePath_ : archiveBytes_);
      pathBytes_ += '!';
      pathBytes_ += stored;
    }
  }
  written_ = record_.Write(path_, name.shown.empty() ? archiveBytes_ : pathBytes_, result, output_);
}

}  // namespace brasq::cli
