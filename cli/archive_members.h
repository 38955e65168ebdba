#pragma once
// The records of an archive's members, each loaded from memory and shown as
// ARCHIVE!MEMBER (the member's path as the archive library gives it).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "archives/archive_reader.h"
#include "cli/path_record.h"

namespace brasq::cli {

class ArchiveMembers final : public archives::MemberVisitor {
 public:
  // `archivePath` is the archive's path as its records show it, `archiveBytes`
  // its own bytes when that text could not spell them (else empty).
  ArchiveMembers(PathRecord& record, std::string_view archivePath, std::string_view archiveBytes, RecordOutput output)
      : record_(record), archivePath_(archivePath), archiveBytes_(archiveBytes), output_(output) {}

  void Member(const archives::MemberName& name, std::span<const std::uint8_t> bytes) override;
  void Unreadable(const archives::MemberName& name, LoadReason reason) override;
  bool Wanted() const override { return written_ && !record_.Stopped(); }

  // Whether every record was written in full.
  bool Written() const { return written_; }

 private:
  void Write(const archives::MemberName& name, const LoadResult& result);

  PathRecord& record_;
  std::string_view archivePath_;
  std::string_view archiveBytes_;
  RecordOutput output_;
  std::string path_;
  std::string pathBytes_;
  bool written_ = true;
};

}  // namespace brasq::cli
