#pragma once
// Matches a rule set against what one image calls after another's (its
// declares and PE imports, and the components it uses: Calls). Each row
// is looked up once, by its lowered name, in the rule set's index of the
// functions its rules name; only the rules a hit touches are evaluated, then
// those that name a rule whose outcome that changed. A leaf that many rules
// hold keeps its hits once, and a rule's report takes each leaf's hits once
// however often it names it. So the cost grows with the rows and the nodes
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
#include "analysis/pe_imports.h"
#include "analysis/project_facts.h"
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

  // The rules that fire on `calls` (one image's), sorted by namespace, then
  // name; valid until the next Match. None when the stop was set meanwhile.
  std::span<const Capability> Match(const Calls& calls);
  std::span<const Capability> Match(std::span<const Declare> declares) { return Match(Calls{declares, {}, {}}); }
  // Over the load's declares and what it says beyond them; none when the
  // load did not succeed.
  std::span<const Capability> Match(const LoadResult& result, std::span<const PeImport> imports = {},
                                    std::span<const ProjectComponent> components = {});

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // The rows a leaf matched, a list through hits_ in row order.
  struct LeafHits {
    std::uint32_t pass = 0;  // the Match that wrote it; older ones are stale
    std::uint32_t first = 0;
    std::uint32_t last = 0;
  };
  struct Hit {
    std::uint32_t row = 0;
    std::uint32_t next = kNone;
  };
  struct RuleState {
    std::uint32_t evaluated = 0;  // the Match that evaluated it, then its outcome:
    bool fired = false;
    std::uint32_t first = 0;  // its rows, in found_
    std::uint32_t count = 0;
  };

  void StartPass();
  // False when the stop was set meanwhile.
  bool FindHits(const Calls& calls);
  // The hits of one called function, row `row`.
  void FindFunctionHits(std::string_view function, std::string_view library, std::uint32_t row);
  // The hits of a component's file or ProgID, row `row`.
  void FindComponentHits(const std::optional<std::string>& name, std::uint32_t row);
  void AddHit(std::uint32_t leaf, std::uint32_t row);
  void Queue(std::uint32_t rule) { queued_[rule / 64] |= std::uint64_t{1} << (rule % 64); }
  // Evaluates the queued rules, lowest first, queueing those that name one
  // that came out otherwise than on an empty table. False when the stop was
  // set meanwhile.
  bool EvaluateQueued();
  // Evaluates the rule, keeping its outcome, and queues the rules that name it when that changes theirs.
  void EvaluateRule(std::uint32_t rule);
  // Whether the node is true, kept in nodeTrue_.
  bool Evaluate(std::uint32_t node);
  // Adds to working_ the rows of a true node: those of its true children,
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
  // rows into working_.
  std::uint64_t evaluation_ = 0;
  std::vector<std::uint64_t> leafTaken_;
  std::vector<std::uint64_t> ruleTaken_;
  std::vector<std::uint32_t> evaluated_;  // rules, in the order evaluated
  std::vector<std::uint32_t> working_;    // the rows of the nodes found true, in the rule evaluated
  std::vector<std::uint32_t> found_;      // each evaluated rule's rows
  std::vector<Capability> capabilities_;
  std::string library_;  // the lowered library of the row last looked at
  std::string_view libraryStored_;  // and as stored, while libraryKnown_
  bool libraryKnown_ = false;
  std::string component_;  // the lowered component name last looked at
};

}  // namespace brasq::capabilities
