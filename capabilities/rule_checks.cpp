/*
 * Checks a list of rules before they are compiled, and orders them for evaluation. CheckRules
 * first runs CheckMeta on each rule and refuses names that coincide once folded by NameFold. It
 * then walks each rule's tree with a TreeCheck, which checks each node's shape and each leaf's
 * text and records one MatchEdge for each "match:" it resolves. Those edges feed a topological
 * sort in which rules that name nothing go first and each rule comes after every rule it names. A
 * rule still waiting at the end lies on a cycle or leads into one, and CycleError spells that
 * cycle out; the first fault found ends the whole check.
 */
#include "capabilities/rule_checks.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "capabilities/name_fold.h"
#include "capabilities/name_key.h"

namespace brasq::capabilities {
namespace {

// A "match:" of one rule naming another.
struct MatchEdge {
  // The named rule's index in the checked list.
  std::uint32_t target = 0;
  // The "match:" node's line; a cycle's message points at the line of the edge that leaves the
  // cycle's first rule.
  int line = 0;
};

using RuleIds = std::unordered_map<std::string_view, std::uint32_t>;

// The kind as a rule file spells it, for fault messages; "?" only for a value outside the enum.
std::string_view KindName(NodeKind kind) {
  switch (kind) {
    case NodeKind::And:
      return "and";
    case NodeKind::Or:
      return "or";
    case NodeKind::Not:
      return "not";
    case NodeKind::AtLeast:
      return "N or more";
    case NodeKind::Optional:
      return "optional";
    case NodeKind::Api:
      return "api";
    case NodeKind::Library:
      return "library";
    case NodeKind::Match:
      return "match";
    case NodeKind::Component:
      return "component";
  }
  return "?";
}

// Checks one rule's tree and appends to the caller's list an edge for each rule its "match:"
// leaves name. The rule, the id map and the edge list are held by reference and must outlive the
// check.
class TreeCheck {
 public:
  TreeCheck(const Rule& rule, const RuleIds& ids, std::vector<MatchEdge>& edges)
      : rule_(rule), ids_(ids), edges_(edges) {}

  // Depth first, stopping at the first fault. The root is checked at depth 1, so a tree deeper
  // than kMaxRuleDepth is refused before recursion goes further. A branch needs a child, "not"
  // exactly one, and "N or more" no more than it holds: "3 or more" over 2 children fails.
  std::optional<RuleError> Check(const RuleNode& node, int depth) {
    if (depth > kMaxRuleDepth) return Fault(node, "nodes nest more than " + std::to_string(kMaxRuleDepth) + " deep");
    if (IsLeaf(node.kind)) return CheckLeaf(node);
    const std::size_t count = node.children.size();
    if (count == 0) return Fault(node, Quoted(KindName(node.kind)) + " holds no node");
    if (node.kind == NodeKind::Not && count != 1)
      return Fault(node, "'not' holds exactly one node, not " + std::to_string(count));
    if (node.kind == NodeKind::AtLeast && node.atLeast > count) {
      return Fault(node, Quoted(std::to_string(node.atLeast) + " or more") + " has only " + std::to_string(count) +
                             (count == 1 ? " node" : " nodes"));
    }
    for (const RuleNode& child : node.children) {
      if (auto error = Check(child, depth + 1)) return error;
    }
    return std::nullopt;
  }

 private:
  // An api text splits at its last dot. A shorter function part means a dot was written, so the
  // library part before it must not be empty: ".CreateFileA" gives library "" and is refused, and
  // "CreateFileA." gives an empty function and is refused.
  std::optional<RuleError> CheckLeaf(const RuleNode& node) {
    if (!node.children.empty()) return Fault(node, Quoted(KindName(node.kind)) + " is a leaf and holds no node");
    switch (node.kind) {
      case NodeKind::Api: {
        const ApiName name = SplitApiName(node.text);
        const bool qualified = name.function.size() != node.text.size();
        if (name.function.empty() || (qualified && name.library.empty())) {
          return Fault(node, "api " + Quoted(node.text) + " is not [LIBRARY.]FUNCTION");
        }
        return std::nullopt;
      }
      case NodeKind::Library:
        if (node.text.empty()) return Fault(node, "library names no library");
        return std::nullopt;
      // Lowered and stripped of ".ocx" or ".dll", a component must still name something: ".OCX"
      // alone becomes empty and is refused.
      case NodeKind::Component: {
        std::string lowered;
        LowerInto(node.text, lowered);
        if (ComponentKey(lowered).empty()) return Fault(node, "component names no component");
        return std::nullopt;
      }
      // The lookup is exact, so a "match:" must spell a name as its rule does. A rule that names
      // the same rule twice adds two edges; CheckRules counts both and takes both back.
      case NodeKind::Match: {
        const auto target = ids_.find(node.text);
        if (target == ids_.end()) return Fault(node, "match: no rule is named " + Quoted(node.text));
        edges_.push_back({target->second, node.line});
        return std::nullopt;
      }
      default:
        return std::nullopt;
    }
  }

  // Points at the node's line, or at the rule's "rule:" line when the node has none (0).
  RuleError Fault(const RuleNode& node, std::string what) const {
    return {rule_.file, node.line != 0 ? node.line : rule_.line, std::move(what)};
  }

  const Rule& rule_;
  const RuleIds& ids_;
  std::vector<MatchEdge>& edges_;
};

// Refuses an unnamed rule, and any att&ck entry that AttackId finds no technique id in; both
// faults point at the rule's line.
std::optional<RuleError> CheckMeta(const Rule& rule) {
  if (rule.name.empty()) return RuleError{rule.file, rule.line, "rule has no name"};
  for (const std::string& entry : rule.attack) {
    if (AttackId(entry).empty()) {
      return RuleError{rule.file, rule.line,
                       "att&ck entry " + Quoted(entry) + " is not of the form 'Tactic::Technique [T1234]'"};
    }
  }
  return std::nullopt;
}

// The message of a cycle that `start`, a rule left unordered, leads into:
// each rule left unordered names another such rule.
RuleError CycleError(std::span<const Rule> rules, const std::vector<std::vector<MatchEdge>>& edges,
                     const std::vector<std::uint32_t>& waiting, std::uint32_t start) {
  // The walk stops at the first rule it revisits, which it must reach since the rules are finite.
  // placeInPath then gives where along the path the cycle begins; rules before that point only
  // lead into it.
  std::vector<std::uint32_t> path;
  std::vector<int> placeInPath(rules.size(), -1);
  std::vector<int> lines;
  std::uint32_t at = start;
  while (placeInPath[at] < 0) {
    placeInPath[at] = static_cast<int>(path.size());
    path.push_back(at);
    for (const MatchEdge& edge : edges[at]) {
      if (waiting[edge.target] > 0) {
        lines.push_back(edge.line);
        at = edge.target;
        break;
      }
    }
  }
  const auto first = static_cast<std::size_t>(placeInPath[at]);
  std::string cycle;
  for (std::size_t i = first; i < path.size(); ++i) cycle += Quoted(rules[path[i]].name) + " -> ";
  cycle += Quoted(rules[at].name);
  // Walking a -> b -> c -> b from a gives first = 1, the text "'b' -> 'c' -> 'b'", and the line of
  // b's edge to c, in b's file.
  return {rules[path[first]].file, lines[first], "match: " + cycle + " is a cycle"};
}

}  // namespace

std::variant<std::vector<std::uint32_t>, RuleError> CheckRules(std::span<const Rule> rules) {
  RuleIds ids;
  // Names that differ in ASCII case or Unicode composition alone look alike
  // in a record: they are one name.
  std::vector<std::string> folded(rules.size());
  RuleIds byFolded;
  for (std::uint32_t i = 0; i < rules.size(); ++i) {
    const Rule& rule = rules[i];
    if (auto error = CheckMeta(rule)) return *error;
    folded[i] = NameFold(rule.name);
    // try_emplace keeps the first rule of a folded name, so the fault is raised at the later rule
    // and names the earlier one. The note on spelling is added only when the two names differ in
    // bytes.
    const auto [earlier, added] = byFolded.try_emplace(folded[i], i);
    if (!added) {
      const Rule& first = rules[earlier->second];
      const std::string spelled = first.name == rule.name
                                      ? std::string()
                                      : " (" + Quoted(first.name) + ", differing in case or Unicode composition alone)";
      return RuleError{rule.file, rule.line,
                       "rule name " + Quoted(rule.name) + " is already the name of " +
                           (first.builtin ? std::string("a built-in rule")
                                          : "the rule at " + first.file + ":" + std::to_string(first.line)) +
                           spelled};
    }
    ids.emplace(rule.name, i);
  }

  // All names are known by now, so a "match:" may name a rule later in the list.
  std::vector<std::vector<MatchEdge>> edges(rules.size());
  for (std::uint32_t i = 0; i < rules.size(); ++i) {
    TreeCheck check(rules[i], ids, edges[i]);
    if (auto error = check.Check(rules[i].features, 1)) return *error;
  }

  // Each rule waits for the rules it names; those that wait for nothing go first.
  std::vector<std::uint32_t> waiting(rules.size(), 0);
  std::vector<std::vector<std::uint32_t>> dependents(rules.size());
  // waiting[i] counts rule i's edges, and dependents[t] lists a rule once for each of its edges to
  // t, so each decrement below matches one increment.
  for (std::uint32_t i = 0; i < rules.size(); ++i) {
    for (const MatchEdge& edge : edges[i]) {
      ++waiting[i];
      dependents[edge.target].push_back(i);
    }
  }
  std::deque<std::uint32_t> ready;
  for (std::uint32_t i = 0; i < rules.size(); ++i) {
    if (waiting[i] == 0) ready.push_back(i);
  }
  std::vector<std::uint32_t> order;
  order.reserve(rules.size());
  // A rule is ordered once every rule it names is. If a names b, b goes first; popping it drops
  // a's count to 0, and a follows.
  while (!ready.empty()) {
    const std::uint32_t next = ready.front();
    ready.pop_front();
    order.push_back(next);
    for (const std::uint32_t dependent : dependents[next]) {
      if (--waiting[dependent] == 0) ready.push_back(dependent);
    }
  }
  // Of the rules still waiting, the first in list order decides which cycle is reported.
  if (order.size() < rules.size()) {
    for (std::uint32_t i = 0; i < rules.size(); ++i) {
      if (waiting[i] > 0) return CycleError(rules, edges, waiting, i);
    }
  }
  return order;
}

}  // namespace brasq::capabilities
