#pragma once
// The results of an archive's members, each loaded from memory and kept with
// its name, for a caller that hands them on once the archive is read. It knows
// nothing of Python.
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/loader.h"
#include "analysis/owned_result.h"
#include "archives/content_loader.h"
#include "platform/file_digests.h"

namespace brasq::python {

// The MD5, SHA-1 and SHA-256 of the bytes a result was loaded from, as far as
// they were asked for (hashes=True).
struct TakenDigests {
  bool asked = false;
  // None when not asked for, or when the bytes could not be read (a file that
  // did not open, a member that could not be read): null in the record.
  std::optional<FileDigests> digests;

  // What `loader` took of its last load.
  static TakenDigests Of(const Loader& loader, bool asked) { return {asked, loader.Digests()}; }
};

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
  TakenDigests digests;
};

class MemberResults final : public archives::LoadVisitor {
 public:
  // `digests`: whether the loader takes them (Loader::TakeDigests). `stop`,
  // when given and set, ends the reading at the next member.
  explicit MemberResults(bool digests, const std::atomic<bool>* stop = nullptr) : digests_(digests), stop_(stop) {}

  void Loaded(const archives::MemberName& name, const LoadResult& result, const FileDigests* digests) override {
    TakenDigests taken{digests_, digests ? std::optional(*digests) : std::nullopt};
    results_.push_back({std::string(name.shown), std::string(name.stored), OwnedResult(result), std::nullopt,
                        std::vector<std::string>(name.parts.begin(), name.parts.end()), std::move(taken)});
  }
  bool Wanted() const override { return stop_ == nullptr || !stop_->load(std::memory_order_relaxed); }

  std::vector<MemberResult>& Results() { return results_; }

 private:
  bool digests_;
  const std::atomic<bool>* stop_;
  std::vector<MemberResult> results_;
};

}  // namespace brasq::python
