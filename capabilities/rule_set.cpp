/*
 * Turns checked rules into the flat tables a Matcher reads. Compile checks first and hands the
 * order to Index. Index puts the rules in that order, then flattens each rule's tree through
 * AddNode into nodes_ and children_. AddNode calls LeafOf for each leaf, so leaves looking for the
 * same thing are shared across rules. A Building collects per-rule and per-leaf lists, and Index
 * then packs them into contiguous ranges and name indexes. Index also settles each rule's
 * firesOnEmpty and report rank, and BuiltinRuleSet compiles the built-in rules once.
 */
#include "capabilities/rule_set.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <tuple>
#include <utility>

#include "capabilities/builtin_rules.h"
#include "capabilities/name_key.h"
#include "capabilities/rule_checks.h"

namespace brasq::capabilities {

// CheckRules yields either the first fault or the order to keep the rules in, each rule after
// those it names.
std::variant<RuleSet, RuleError> RuleSet::Compile(std::vector<Rule> rules) {
  auto checked = CheckRules(rules);
  if (auto* error = std::get_if<RuleError>(&checked)) return std::move(*error);
  RuleSet set;
  set.Index(std::move(rules), std::get<std::vector<std::uint32_t>>(checked));
  return set;
}

void RuleSet::Index(std::vector<Rule> rules, std::span<const std::uint32_t> order) {
  rules_.reserve(rules.size());
  // A rule's id is its place in rules_, not in `rules`. The reserve above keeps rules_ from
  // moving, so ruleIds below can hold views of its names.
  for (const std::uint32_t index : order) rules_.push_back(std::move(rules[index]));
  Building building;
  for (std::uint32_t i = 0; i < rules_.size(); ++i) building.ruleIds.emplace(rules_[i].name, i);
  building.dependents.resize(rules_.size());
  compiled_.resize(rules_.size());
  // AddNode pushes a node after its children, so the root it returns is the last of the rule's
  // nodes.
  for (std::uint32_t i = 0; i < rules_.size(); ++i) compiled_[i].root = AddNode(rules_[i].features, i, building);
  // The per-rule lists are packed one after another. For example, dependents {2,3} for rule 0 and
  // {3} for rule 1 give rule 0 first 0 and count 2, and rule 1 first 2 and count 1.
  for (std::uint32_t i = 0; i < rules_.size(); ++i) {
    const std::vector<std::uint32_t>& dependents = building.dependents[i];
    compiled_[i].firstDependent = static_cast<std::uint32_t>(dependents_.size());
    compiled_[i].dependentCount = static_cast<std::uint32_t>(dependents.size());
    dependents_.insert(dependents_.end(), dependents.begin(), dependents.end());
  }
  for (std::uint32_t leaf = 0; leaf < leaves_.size(); ++leaf) {
    const std::vector<std::uint32_t>& holders = building.leafRules[leaf];
    leaves_[leaf].firstRule = static_cast<std::uint32_t>(leafRules_.size());
    leaves_[leaf].ruleCount = static_cast<std::uint32_t>(holders.size());
    leafRules_.insert(leafRules_.end(), holders.begin(), holders.end());
  }
  // The matcher takes a declare's leaves of any library, then finds those of
  // its library by a binary search.
  for (auto& [function, leaves] : building.functions) {
    // Stable, and an empty library key sorts before any other, so the leaves of any library come
    // first.
    std::stable_sort(leaves.begin(), leaves.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return leaves_[a].library < leaves_[b].library; });
  }
  functions_.Build(building.functions, leafIds_);
  libraries_.Build(building.libraries, leafIds_);
  components_.Build(building.components, leafIds_);

  // A rule names only rules before it, so one pass in order settles each.
  for (std::uint32_t i = 0; i < rules_.size(); ++i) {
    // A Match node reads the firesOnEmpty of the rule it names, which this loop has already set.
    compiled_[i].firesOnEmpty = FiresOnEmpty(compiled_[i].root);
    if (compiled_[i].firesOnEmpty) firesOnEmpty_.push_back(i);
  }

  std::vector<std::uint32_t> byReport(rules_.size());
  std::iota(byReport.begin(), byReport.end(), 0);
  // For example, rules (b, x), (a, y), (a, x) by namespace and name get ranks 2, 1, 0.
  std::sort(byReport.begin(), byReport.end(), [this](std::uint32_t a, std::uint32_t b) {
    return std::tie(rules_[a].space, rules_[a].name) < std::tie(rules_[b].space, rules_[b].name);
  });
  for (std::uint32_t rank = 0; rank < byReport.size(); ++rank) compiled_[byReport[rank]].rank = rank;
}

template <typename Key>
std::uint32_t RuleSet::LeafOf(Key key, std::string library, std::map<Key, std::uint32_t>& leaves, std::uint32_t rule,
                              Building& building, bool& made) {
  // A new leaf takes the next id, leaves_.size(). `made` tells AddNode whether to list it in the
  // name indexes, so each leaf is listed once.
  const auto [at, added] = leaves.try_emplace(std::move(key), static_cast<std::uint32_t>(leaves_.size()));
  made = added;
  if (added) {
    leaves_.push_back({std::move(library)});
    building.leafRules.emplace_back();
  }
  // A rule's nodes are compiled together: one that holds the leaf already was the last to take it.
  std::vector<std::uint32_t>& holders = building.leafRules[at->second];
  // A rule naming the same leaf twice is recorded once.
  if (holders.empty() || holders.back() != rule) holders.push_back(rule);
  return at->second;
}

std::uint32_t RuleSet::AddNode(const RuleNode& node, std::uint32_t rule, Building& building) {
  Node compiled{node.kind, node.atLeast};
  std::string lowered;
  bool made = false;
  switch (node.kind) {
    case NodeKind::Api: {
      // The library key is copied into `library` before `lowered` is filled again with the
      // function name. The pair then keys the leaf.
      const ApiName name = SplitApiName(node.text);
      LowerInto(name.library, lowered);
      std::string library(LibraryKey(lowered));
      LowerInto(name.function, lowered);
      compiled.target = LeafOf(std::pair(lowered, library), library, building.apiLeaves, rule, building, made);
      // Declared with an "A" or "W" added, the function still matches.
      if (made) {
        // The keys are the lowered function alone and with "a" and "w" added, all pointing at one
        // leaf.
        for (const char* suffix : {"", "a", "w"}) building.functions[lowered + suffix].push_back(compiled.target);
      }
      break;
    }
    case NodeKind::Library:
      LowerInto(node.text, lowered);
      compiled.target = LeafOf(std::string(LibraryKey(lowered)), {}, building.libraryLeaves, rule, building, made);
      if (made) building.libraries[std::string(LibraryKey(lowered))].push_back(compiled.target);
      break;
    case NodeKind::Component: {
      LowerInto(node.text, lowered);
      std::string key(ComponentKey(lowered));
      compiled.target = LeafOf(key, {}, building.componentLeaves, rule, building, made);
      if (made) building.components[key].push_back(compiled.target);
      break;
    }
    case NodeKind::Match:
      // at() finds the name, since the check before Index makes every "match:" name a rule.
      compiled.target = building.ruleIds.at(node.text);
      if (std::vector<std::uint32_t>& dependents = building.dependents[compiled.target];
          dependents.empty() || dependents.back() != rule) {
        dependents.push_back(rule);
      }
      break;
    // And, Or, Not, AtLeast and Optional. The children's ids are gathered apart because compiling
    // a child appends its own children to children_. The packed range follows them.
    default: {
      std::vector<std::uint32_t> children;
      children.reserve(node.children.size());
      for (const RuleNode& child : node.children) children.push_back(AddNode(child, rule, building));
      compiled.firstChild = static_cast<std::uint32_t>(children_.size());
      compiled.childCount = static_cast<std::uint32_t>(children.size());
      children_.insert(children_.end(), children.begin(), children.end());
      break;
    }
  }
  nodes_.push_back(compiled);
  return static_cast<std::uint32_t>(nodes_.size() - 1);
}

// Leaves are false on an empty table. For example, "2 or more" of [optional, api, not api] counts
// true, false and true, which makes 2, so it fires.
bool RuleSet::FiresOnEmpty(std::uint32_t index) const {
  const Node& node = nodes_[index];
  const auto children = std::span(children_).subspan(node.firstChild, node.childCount);
  const auto fires = [this](std::uint32_t child) { return FiresOnEmpty(child); };
  switch (node.kind) {
    case NodeKind::Api:
    case NodeKind::Library:
    case NodeKind::Component:
      return false;
    case NodeKind::Match:
      return compiled_[node.target].firesOnEmpty;
    case NodeKind::And:
      return std::all_of(children.begin(), children.end(), fires);
    case NodeKind::Or:
      return std::any_of(children.begin(), children.end(), fires);
    case NodeKind::Not:
      return !FiresOnEmpty(children.front());
    case NodeKind::AtLeast:
      return static_cast<std::uint32_t>(std::count_if(children.begin(), children.end(), fires)) >= node.atLeast;
    case NodeKind::Optional:
      return true;
  }
  return false;
}

const RuleSet& BuiltinRuleSet() {
  // A function-local static, built on the first call, once even across threads.
  static const RuleSet builtin = [] {
    auto compiled = RuleSet::Compile(BuiltinRules());
    if (auto* error = std::get_if<RuleError>(&compiled)) {
      // The build's tests compile the same rules; only a broken build gets here.
      std::fprintf(stderr, "the built-in rules do not compile: %s\n", error->Message().c_str());
      std::abort();
    }
    return std::move(std::get<RuleSet>(compiled));
  }();
  return builtin;
}

}  // namespace brasq::capabilities
