#pragma once
// The results of an archive's members, each loaded from memory and kept with
// its name, for a caller that hands them on once the archive is read. It knows
// nothing of Python.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/kept_result.h"
#include "analysis/loader.h"
#include "archives/archive_reader.h"

namespace brasq::python {

struct MemberResult {
  // The member's path after those of the archives that hold it ('!'), as the
  // archive library gives it; empty: the archive's own.
  std::string name;
  std::string storedName;  // the same as stored, where the library altered it; else empty
  KeptResult result;
};

class MemberResults final : public archives::MemberVisitor {
 public:
  explicit MemberResults(Loader& loader) : loader_(loader) {}

  void Member(const archives::MemberName& name, std::span<const std::uint8_t> bytes) override;
  void Unreadable(const archives::MemberName& name, LoadReason reason) override;
  // The content was no archive: its one result, loaded as a file, under the
  // archive's own name.
  void AsFile(const LoadResult& result) { results_.push_back({{}, {}, KeptResult(result)}); }

  std::vector<MemberResult>& Results() { return results_; }

 private:
  Loader& loader_;
  std::vector<MemberResult> results_;
};

}  // namespace brasq::python
