#pragma once
// Matches a rule set against one image's declares after another. Each declare
// is looked up once, by its lowered name, in the rule set's index of the
// functions its rules name; only the rules a hit touches are evaluated, then
// those that name a rule whose outcome that changed. A leaf that many rules
// hold keeps its hits once, and a rule's report takes each leaf's hits once
// however often it names it. So the cost grows with the declares and the nodes
// of the rules they touch, not with the number of rules, nor with their
// product.
//
// A matcher keeps its tables from one image to the next, so a batch allocates
// once, as a loader does; one matcher serves one thread at a time, and any
// number of them share a rule set.
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analysis/load_result.h"
#include "capabilities/capability.h"
#include "capabilities/rule_set.h"

namespace brasq::capabilities {

class Matcher {
 public:
  // `rules` must outlive the matcher, and stay where it is. `stop`, when
  // given, is looked at while matching: once it is set, Match ends early
  // with nothing found.
  explicit Matcher(const RuleSet& rules, const std::atomic<bool>* stop = nullptr);
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;

  // The rules that fire on `declares` (one image's table), sorted by
  // namespace, then name; valid until the next Match. None when the stop was
  // set meanwhile.
  std::span<const Capability> Match(std::span<const Declare> declares);
  // None when the load did not succeed.
  std::span<const Capability> Match(const LoadResult& result);

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // The declares a leaf matched, a list through hits_ in table order.
  struct LeafHits {
    std::uint32_t pass = 0;  // the Match that wrote it; older ones are stale
    std::uint32_t first = 0;
    std::uint32_t last = 0;
  };
  struct Hit {
    std::uint32_t declare = 0;
    std::uint32_t next = kNone;
  };
  struct RuleState {
    std::uint32_t evaluated = 0;  // the Match that evaluated it, then its outcome:
    bool fired = false;
    std::uint32_t first = 0;  // its declares, in found_
    std::uint32_t count = 0;
  };

  void StartPass();
  // False when the stop was set meanwhile.
  bool FindHits(std::span<const Declare> declares);
  void AddHit(std::uint32_t leaf, std::uint32_t declare);
  void Queue(std::uint32_t rule) { queued_[rule / 64] |= std::uint64_t{1} << (rule % 64); }
  // Evaluates the queued rules, lowest first, queueing those that name one
  // that came out otherwise than on an empty table. False when the stop was
  // set meanwhile.
  bool EvaluateQueued();
  // Evaluates the rule, keeping its outcome, and queues the rules that name it when that changes theirs.
  void EvaluateRule(std::uint32_t rule);
  // Whether the node is true, kept in nodeTrue_.
  bool Evaluate(std::uint32_t node);
  // Adds to working_ the declares of a true node: those of its true children,
  // each leaf's and each named rule's once in the rule evaluated.
  void Collect(std::uint32_t node);
  void Report();
  bool Stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }

  const RuleSet* rules_;
  const std::atomic<bool>* stop_;
  std::uint32_t pass_ = 0;
  std::vector<LeafHits> leafHits_;     // by leaf
  std::vector<RuleState> ruleStates_;  // by rule
  std::vector<Hit> hits_;
  // A bit a rule: those to evaluate. A rule names only rules before it, so
  // one walk from the lowest bit up meets each rule queued, also those queued
  // on the way as they name a rule evaluated.
  std::vector<std::uint64_t> queued_;
  std::vector<std::uint8_t> nodeTrue_;  // by node: its value in the rule last evaluated that reached it
  // By leaf and by rule: the evaluation (a count of them) that last took its
  // declares into working_.
  std::uint64_t evaluation_ = 0;
  std::vector<std::uint64_t> leafTaken_;
  std::vector<std::uint64_t> ruleTaken_;
  std::vector<std::uint32_t> evaluated_;  // rules, in the order evaluated
  std::vector<std::uint32_t> working_;    // the declares of the nodes found true, in the rule evaluated
  std::vector<std::uint32_t> found_;      // each evaluated rule's declares
  std::vector<Capability> capabilities_;
  std::string library_;  // the lowered library of the declare last looked at
};

}  // namespace brasq::capabilities
