#pragma once
// The records of what a path holds with --archives: each member of an
// archive, shown as ARCHIVE!MEMBER (the member's path as the archive library
// gives it), or the path's own record when it holds no archive.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "archives/content_loader.h"
#include "cli/record_maker.h"

namespace brasq::cli {

class ArchiveMembers final : public archives::LoadVisitor {
 public:
  // `archivePath` is the archive's path as its records show it, `archiveBytes`
  // its own bytes when that text could not spell them (else empty).
  ArchiveMembers(RecordMaker& record, std::string_view archivePath, std::string_view archiveBytes, RecordOutput output)
      : record_(record), archivePath_(archivePath), archiveBytes_(archiveBytes), output_(output) {}

  void Loaded(const archives::MemberName& name, const LoadResult& result) override;
  bool Wanted() const override { return written_ && !record_.Stopped(); }

  // Whether every record was written in full.
  bool Written() const { return written_; }

 private:
  RecordMaker& record_;
  std::string_view archivePath_;
  std::string_view archiveBytes_;
  RecordOutput output_;
  std::string path_;
  std::string pathBytes_;
  bool written_ = true;
};

}  // namespace brasq::cli
