#pragma once
// The results of an archive's members, each loaded from memory and kept with
// its name, for a caller that hands them on once the archive is read. It knows
// nothing of Python.
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/owned_result.h"
#include "archives/content_loader.h"

namespace brasq::python {

struct MemberResult {
  // The member's path after those of the archives that hold it ('!'), as the
  // archive library gives it; empty: the archive's own.
  std::string name;
  std::string storedName;  // the same as stored, where the library altered it; else empty
  OwnedResult result;
  // The declare hash (empty when there is none), when the worker that loaded
  // it worked it out; else nothing.
  std::optional<std::string> hash;
  std::vector<std::string> names;  // the names `name` joins, the outermost archive's member first
};

class MemberResults final : public archives::LoadVisitor {
 public:
  // `stop`, when given and set, ends the reading at the next member.
  explicit MemberResults(const std::atomic<bool>* stop = nullptr) : stop_(stop) {}

  void Loaded(const archives::MemberName& name, const LoadResult& result, const FileDigests* /*digests*/) override {
    results_.push_back({std::string(name.shown), std::string(name.stored), OwnedResult(result), std::nullopt,
                        std::vector<std::string>(name.parts.begin(), name.parts.end())});
  }
  bool Wanted() const override { return stop_ == nullptr || !stop_->load(std::memory_order_relaxed); }

  std::vector<MemberResult>& Results() { return results_; }

 private:
  const std::atomic<bool>* stop_;
  std::vector<MemberResult> results_;
};

}  // namespace brasq::python
