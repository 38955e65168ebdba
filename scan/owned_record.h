#pragma once
// A record that owns what it shows, so that it outlives the scanner's next
// scan: for a front end that hands records on, to another thread or to a
// caller in another language (the Python module's Result). The capabilities
// are not kept: their rules belong to the rule set, and such a front end
// matches the rules it is asked for when asked.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/owned_result.h"
#include "platform/file_digests.h"
#include "scan/record.h"
#include "scan/scanner.h"

namespace brasq::scan {

class OwnedRecord {
 public:
  explicit OwnedRecord(const Record& record);
  OwnedRecord(OwnedRecord&&) = default;
  OwnedRecord& operator=(OwnedRecord&&) = default;

  // The record again, its views into this object; valid while it lives and
  // is not moved from. Without capabilities.
  Record View() const;

  // The result, shared with whatever views its names.
  const std::shared_ptr<const OwnedResult>& Result() const { return result_; }
  // The member's names as the archive library gave them (bytes), outermost first; empty unless a member.
  const std::vector<std::string>& MemberNames() const { return memberNames_; }
  // The member's path under its archive as the library gave it (bytes); empty unless a member.
  const std::string& MemberShown() const { return memberShown_; }
  bool IsMember() const { return !memberParts_.empty(); }
  // The declare hash, when worked out with the scan (empty: none).
  const std::optional<std::string>& DeclareHash() const { return declareHash_; }
  // The declare set hash, likewise.
  const std::optional<std::string>& DeclareSet() const { return declareSet_; }
  bool DigestsAsked() const { return digestsAsked_; }
  const std::optional<FileDigests>& Digests() const { return digests_; }
  // What the image says beyond its declares, as the record had it.
  const std::optional<PeImports>& Imports() const { return imports_; }
  const std::optional<ProjectFacts>& Project() const { return project_; }

 private:
  std::string path_;
  std::string pathBytes_;
  std::string archive_;
  std::string memberShown_;
  std::string memberStored_;
  std::vector<std::string> memberNames_;
  std::vector<std::string> memberParts_;
  std::shared_ptr<const OwnedResult> result_;
  LoadResult view_;  // views into *result_
  std::string message_;
  std::optional<std::string> declareHash_;
  std::optional<std::string> declareSet_;
  bool digestsAsked_ = false;
  std::optional<FileDigests> digests_;
  std::optional<PeImports> imports_;
  std::optional<ProjectFacts> project_;
};

// Keeps each record a scan gives, in order.
class KeptRecords final : public RecordVisitor {
 public:
  bool Visit(const Record& record) override {
    records.emplace_back(record);
    return true;
  }

  std::vector<OwnedRecord> records;
};

}  // namespace brasq::scan
