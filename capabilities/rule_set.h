#pragma once
// Rules checked and compiled once, then matched (by a Matcher) against the
// declares of as many images as wanted, as a signature set is compiled once
// and scanned with many times. A rule set does not change once made, so any
// number of matchers on any threads can share one.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "capabilities/name_index.h"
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

  // The rules, each after those it names in "match:".
  std::span<const Rule> Rules() const { return rules_; }
  // Whether a rule names a component, which only the project's facts tell.
  bool NamesComponents() const { return !components_.Empty(); }

 private:
  friend class Matcher;

  struct Node {
    NodeKind kind = NodeKind::And;
    std::uint32_t atLeast = 0;
    std::uint32_t firstChild = 0;  // into children_
    std::uint32_t childCount = 0;
    std::uint32_t target = 0;  // Api, Library, Component: a leaf; Match: a rule
  };
  // What one api, library or component leaf looks for; leaves that look for the same
  // thing, in any rules, are one, so that a declare is a hit of each at most
  // once however many rules name it.
  struct Leaf {
    std::string library;          // an api leaf's library key; empty: any library
    std::uint32_t firstRule = 0;  // the rules that hold it, each once, in leafRules_
    std::uint32_t ruleCount = 0;
  };
  // Small, so that the rules an image touches stay in cache.
  struct Compiled {
    std::uint32_t root = 0;
    std::uint32_t rank = 0;            // place in the report order
    std::uint32_t firstDependent = 0;  // the rules that name it in "match:", in dependents_
    std::uint32_t dependentCount = 0;
    // Whether it fires on a table without declares: what it comes to when
    // none of its leaves matched and the rules it names came to that too.
    bool firesOnEmpty = false;
  };
  using KeyLeaves = std::map<std::string, std::vector<std::uint32_t>>;
  // What Index gathers while it compiles the rules' nodes.
  struct Building {
    std::map<std::string_view, std::uint32_t> ruleIds;
    KeyLeaves functions;
    KeyLeaves libraries;
    KeyLeaves components;
    std::map<std::pair<std::string, std::string>, std::uint32_t> apiLeaves;  // (function, library key) to its leaf
    std::map<std::string, std::uint32_t> libraryLeaves;                      // library key to its leaf
    std::map<std::string, std::uint32_t> componentLeaves;                    // component key to its leaf
    std::vector<std::vector<std::uint32_t>> leafRules;
    std::vector<std::vector<std::uint32_t>> dependents;
  };

  RuleSet() = default;
  void Index(std::vector<Rule> rules, std::span<const std::uint32_t> order);
  std::uint32_t AddNode(const RuleNode& node, std::uint32_t rule, Building& building);
  // The leaf of `key` in `leaves`, made when there is none, held by `rule`.
  template <typename Key>
  std::uint32_t LeafOf(Key key, std::string library, std::map<Key, std::uint32_t>& leaves, std::uint32_t rule,
                       Building& building, bool& made);
  bool FiresOnEmpty(std::uint32_t node) const;

  std::vector<Rule> rules_;  // in dependency order: a rule after those it names
  std::vector<Compiled> compiled_;
  std::vector<std::uint32_t> dependents_;
  std::vector<Node> nodes_;
  std::vector<std::uint32_t> children_;
  std::vector<Leaf> leaves_;
  std::vector<std::uint32_t> leafRules_;
  std::vector<std::uint32_t> leafIds_;
  // Lowered function name (also with "a" and "w" added) to its api leaves,
  // those of any library first, then by library key.
  NameIndex functions_;
  NameIndex libraries_;                      // library key to its library leaves
  NameIndex components_;                     // component key to its component leaves
  std::vector<std::uint32_t> firesOnEmpty_;  // the rules that fire whatever the table
};

// The built-in rules (rules/*.yml, compiled into the program), compiled on
// first use.
const RuleSet& BuiltinRuleSet();

}  // namespace brasq::capabilities
