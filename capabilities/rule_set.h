#pragma once
// Rules checked and compiled once, then matched against the declares of as
// many images as wanted, as a signature set is compiled once and scanned with
// many times. Matching reads each declare once, looking its lowered name up in
// an index of every rule's functions, so its cost grows with the declares and
// the rules they touch, not with the number of rules.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "analysis/load_result.h"
#include "capabilities/capability.h"
#include "capabilities/rule.h"

namespace brasq::capabilities {

class RuleSet {
 public:
  // Checks `rules` (names given and unique, every node well formed, every
  // "match:" naming a rule, no cycle of them) and compiles them; the first
  // fault found otherwise.
  static std::variant<RuleSet, RuleError> Compile(std::vector<Rule> rules);

  RuleSet(RuleSet&&) = default;
  RuleSet& operator=(RuleSet&&) = default;

  // The rules that fire on `declares` (one image's table), sorted by
  // namespace, then name. Safe to call from several threads at once.
  std::vector<Capability> Match(std::span<const Declare> declares) const;
  // None when the load did not succeed.
  std::vector<Capability> Match(const LoadResult& result) const {
    return result.IsLoaded() ? Match(result.declares) : std::vector<Capability>{};
  }

  // The rules, each after those it names in "match:".
  std::span<const Rule> Rules() const { return rules_; }

 private:
  struct Node {
    NodeKind kind = NodeKind::And;
    std::uint32_t atLeast = 0;
    std::uint32_t firstChild = 0;  // into children_
    std::uint32_t childCount = 0;
    std::uint32_t target = 0;  // Api, Library: a leaf; Match: a rule
  };
  struct Leaf {
    std::uint32_t rule = 0;
    std::string library;  // an api leaf's library key; empty: any library
  };
  struct Compiled {
    std::uint32_t root = 0;
    bool firesOnEmpty = false;  // fires on a table without declares: what it gives when none of its leaves matched
    std::uint32_t rank = 0;     // place in the report order
    std::vector<std::uint32_t> dependents;  // rules that name it in "match:"
  };
  // The leaves a key reaches: a range of leafIds_.
  struct LeafRange {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };
  using KeyIndex = std::unordered_map<std::string, LeafRange, KeyHash, std::equal_to<>>;
  class Scratch;

  RuleSet() = default;
  void Index(std::vector<Rule> rules, std::span<const std::uint32_t> order);
  std::uint32_t AddNode(const RuleNode& node, std::uint32_t rule,
                        std::unordered_map<std::string_view, std::uint32_t>& ruleIds,
                        std::unordered_map<std::string, std::vector<std::uint32_t>>& functionLeaves,
                        std::unordered_map<std::string, std::vector<std::uint32_t>>& libraryLeaves);
  // Adds to `scratch` a hit for every leaf a declare matches.
  void FindHits(std::span<const Declare> declares, Scratch& scratch) const;
  // Evaluates the rules the hits touch, and those that name them, in order.
  void EvaluateTouched(Scratch& scratch) const;
  // Whether the node is true; its declares added to the scratch's found list when it is.
  bool Evaluate(std::uint32_t node, Scratch& scratch) const;

  std::vector<Rule> rules_;  // in dependency order: a rule after those it names
  std::vector<Compiled> compiled_;
  std::vector<Node> nodes_;
  std::vector<std::uint32_t> children_;
  std::vector<Leaf> leaves_;
  std::vector<std::uint32_t> leafIds_;
  KeyIndex functions_;  // lowered function name (also with "a" and "w" added) to its api leaves
  KeyIndex libraries_;  // library key to its library leaves
  std::vector<std::uint32_t> firesOnEmpty_;  // the rules that fire whatever the table
};

// The built-in rules (rules/*.yml, compiled into the program), compiled on
// first use.
const RuleSet& BuiltinRuleSet();

}  // namespace brasq::capabilities
