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
  std::string
      name;  // the member's path as stored, after those of the archives that hold it ('!'); empty: the archive's own
  KeptResult result;
};

class MemberResults final : public archives::MemberVisitor {
 public:
  explicit MemberResults(Loader& loader) : loader_(loader) {}

  void Member(std::string_view name, std::span<const std::uint8_t> bytes) override;
  void Unreadable(std::string_view name, LoadReason reason) override;
  // The content was no archive: its one result, loaded as a file, under the
  // archive's own name.
  void AsFile(const LoadResult& result) { results_.push_back({{}, KeptResult(result)}); }

  std::vector<MemberResult>& Results() { return results_; }

 private:
  Loader& loader_;
  std::vector<MemberResult> results_;
};

}  // namespace brasq::python
