#include "capabilities/rule_set.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <utility>

#include "capabilities/builtin_rules.h"
#include "capabilities/name_key.h"
#include "capabilities/rule_checks.h"

namespace brasq::capabilities {

// What one Match works with; a fresh one each call, so that one rule set
// serves any number of threads.
class RuleSet::Scratch {
 public:
  struct Hit {
    std::uint32_t leaf = 0;
    std::uint32_t declare = 0;
    friend auto operator<=>(const Hit&, const Hit&) = default;
  };
  // A rule evaluated: its declares are outcomeDeclares[first, first + count).
  struct Outcome {
    std::uint32_t rule = 0;
    bool fired = false;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };

  std::span<const Hit> HitsOf(std::uint32_t leaf) const {
    const auto begin = std::lower_bound(hits.begin(), hits.end(), Hit{leaf, 0});
    auto end = begin;
    while (end != hits.end() && end->leaf == leaf) ++end;
    return {begin, end};
  }
  // The rule's outcome, when it was evaluated.
  const Outcome* OutcomeOf(std::uint32_t rule) const {
    const auto found = std::lower_bound(outcomes.begin(), outcomes.end(), rule,
                                        [](const Outcome& outcome, std::uint32_t r) { return outcome.rule < r; });
    return found != outcomes.end() && found->rule == rule ? &*found : nullptr;
  }
  std::span<const std::uint32_t> DeclaresOf(const Outcome& outcome) const {
    return std::span(outcomeDeclares).subspan(outcome.first, outcome.count);
  }

  std::vector<Hit> hits;  // sorted by leaf, then declare
  std::vector<Outcome> outcomes;  // by rule
  std::vector<std::uint32_t> outcomeDeclares;
  std::vector<std::uint32_t> found;  // the declares of the nodes found true so far, in the rule evaluated
  std::vector<std::uint32_t> queue;  // rules to evaluate, a heap with the lowest first
};

std::variant<RuleSet, RuleError> RuleSet::Compile(std::vector<Rule> rules) {
  auto checked = CheckRules(rules);
  if (auto* error = std::get_if<RuleError>(&checked)) return std::move(*error);
  RuleSet set;
  set.Index(std::move(rules), std::get<std::vector<std::uint32_t>>(checked));
  return set;
}

void RuleSet::Index(std::vector<Rule> rules, std::span<const std::uint32_t> order) {
  rules_.reserve(rules.size());
  for (const std::uint32_t index : order) rules_.push_back(std::move(rules[index]));
  std::unordered_map<std::string_view, std::uint32_t> ruleIds;
  for (std::uint32_t i = 0; i < rules_.size(); ++i) ruleIds.emplace(rules_[i].name, i);

  std::unordered_map<std::string, std::vector<std::uint32_t>> functionLeaves;
  std::unordered_map<std::string, std::vector<std::uint32_t>> libraryLeaves;
  compiled_.resize(rules_.size());
  for (std::uint32_t i = 0; i < rules_.size(); ++i) {
    compiled_[i].root = AddNode(rules_[i].features, i, ruleIds, functionLeaves, libraryLeaves);
  }
  const auto fill = [this](auto& lists, KeyIndex& index) {
    for (auto& [key, leaves] : lists) {
      const auto first = static_cast<std::uint32_t>(leafIds_.size());
      leafIds_.insert(leafIds_.end(), leaves.begin(), leaves.end());
      index.emplace(key, LeafRange{first, static_cast<std::uint32_t>(leaves.size())});
    }
  };
  fill(functionLeaves, functions_);
  fill(libraryLeaves, libraries_);

  // A rule names only rules before it, so one pass in order settles what each
  // gives on an empty table.
  Scratch empty;
  for (std::uint32_t i = 0; i < rules_.size(); ++i) {
    compiled_[i].firesOnEmpty = Evaluate(compiled_[i].root, empty);
    if (compiled_[i].firesOnEmpty) firesOnEmpty_.push_back(i);
  }

  std::vector<std::uint32_t> byReport(rules_.size());
  std::iota(byReport.begin(), byReport.end(), 0);
  std::sort(byReport.begin(), byReport.end(), [this](std::uint32_t a, std::uint32_t b) {
    return std::tie(rules_[a].space, rules_[a].name) < std::tie(rules_[b].space, rules_[b].name);
  });
  for (std::uint32_t rank = 0; rank < byReport.size(); ++rank) compiled_[byReport[rank]].rank = rank;
}

std::uint32_t RuleSet::AddNode(const RuleNode& node, std::uint32_t rule,
                               std::unordered_map<std::string_view, std::uint32_t>& ruleIds,
                               std::unordered_map<std::string, std::vector<std::uint32_t>>& functionLeaves,
                               std::unordered_map<std::string, std::vector<std::uint32_t>>& libraryLeaves) {
  Node compiled{node.kind, node.atLeast};
  std::string lowered;
  switch (node.kind) {
    case NodeKind::Api: {
      const ApiName name = SplitApiName(node.text);
      compiled.target = static_cast<std::uint32_t>(leaves_.size());
      LowerAscii(name.library, lowered);
      leaves_.push_back({rule, std::string(LibraryKey(lowered))});
      LowerAscii(name.function, lowered);
      // Declared with an "A" or "W" added, the function still matches.
      for (const char* suffix : {"", "a", "w"}) functionLeaves[lowered + suffix].push_back(compiled.target);
      break;
    }
    case NodeKind::Library:
      compiled.target = static_cast<std::uint32_t>(leaves_.size());
      leaves_.push_back({rule, {}});
      LowerAscii(node.text, lowered);
      libraryLeaves[std::string(LibraryKey(lowered))].push_back(compiled.target);
      break;
    case NodeKind::Match:
      compiled.target = ruleIds.at(node.text);
      compiled_[compiled.target].dependents.push_back(rule);
      break;
    default: {
      std::vector<std::uint32_t> children;
      children.reserve(node.children.size());
      for (const RuleNode& child : node.children) {
        children.push_back(AddNode(child, rule, ruleIds, functionLeaves, libraryLeaves));
      }
      compiled.firstChild = static_cast<std::uint32_t>(children_.size());
      compiled.childCount = static_cast<std::uint32_t>(children.size());
      children_.insert(children_.end(), children.begin(), children.end());
      break;
    }
  }
  nodes_.push_back(compiled);
  return static_cast<std::uint32_t>(nodes_.size() - 1);
}

std::vector<Capability> RuleSet::Match(std::span<const Declare> declares) const {
  Scratch scratch;
  FindHits(declares, scratch);
  if (!scratch.hits.empty()) EvaluateTouched(scratch);

  std::vector<Capability> capabilities;
  for (const Scratch::Outcome& outcome : scratch.outcomes) {
    if (!outcome.fired) continue;
    const auto found = scratch.DeclaresOf(outcome);
    capabilities.push_back({&rules_[outcome.rule], {found.begin(), found.end()}});
  }
  for (const std::uint32_t rule : firesOnEmpty_) {
    if (scratch.OutcomeOf(rule) == nullptr) capabilities.push_back({&rules_[rule], {}});
  }
  std::sort(capabilities.begin(), capabilities.end(), [this](const Capability& a, const Capability& b) {
    return compiled_[a.rule - rules_.data()].rank < compiled_[b.rule - rules_.data()].rank;
  });
  return capabilities;
}

void RuleSet::FindHits(std::span<const Declare> declares, Scratch& scratch) const {
  std::string function;
  std::string library;
  // The library key of the declare before, which most often serves the next one too.
  bool libraryKnown = false;
  std::string_view libraryStored;
  const auto libraryKey = [&](std::string_view stored) {
    if (!libraryKnown || stored != libraryStored) {
      LowerAscii(stored, library);
      libraryStored = stored;
      libraryKnown = true;
    }
    return LibraryKey(library);
  };

  for (std::uint32_t i = 0; i < declares.size(); ++i) {
    const Declare& declare = declares[i];
    LowerAscii(declare.function, function);
    if (const auto found = functions_.find(function); found != functions_.end()) {
      for (std::uint32_t k = 0; k < found->second.count; ++k) {
        const std::uint32_t leaf = leafIds_[found->second.first + k];
        const std::string& wanted = leaves_[leaf].library;
        if (wanted.empty() || wanted == libraryKey(declare.library)) scratch.hits.push_back({leaf, i});
      }
    }
    if (libraries_.empty()) continue;
    if (const auto found = libraries_.find(libraryKey(declare.library)); found != libraries_.end()) {
      for (std::uint32_t k = 0; k < found->second.count; ++k) {
        scratch.hits.push_back({leafIds_[found->second.first + k], i});
      }
    }
  }
  std::sort(scratch.hits.begin(), scratch.hits.end());
}

void RuleSet::EvaluateTouched(Scratch& scratch) const {
  // A rule none of whose leaves matched, naming only rules that came out as
  // they do on an empty table, comes out so too: only the rules the hits touch
  // are evaluated, and then those that name a rule that came out otherwise.
  std::vector<std::uint32_t>& queue = scratch.queue;
  for (const Scratch::Hit& hit : scratch.hits) {
    const std::uint32_t rule = leaves_[hit.leaf].rule;
    if (queue.empty() || queue.back() != rule) queue.push_back(rule);
  }
  const std::greater<> lowestFirst;
  std::make_heap(queue.begin(), queue.end(), lowestFirst);
  bool evaluatedAny = false;
  std::uint32_t last = 0;
  while (!queue.empty()) {
    std::pop_heap(queue.begin(), queue.end(), lowestFirst);
    const std::uint32_t rule = queue.back();
    queue.pop_back();
    if (evaluatedAny && rule == last) continue;
    evaluatedAny = true;
    last = rule;

    scratch.found.clear();
    const bool fired = Evaluate(compiled_[rule].root, scratch);
    std::sort(scratch.found.begin(), scratch.found.end());
    scratch.found.erase(std::unique(scratch.found.begin(), scratch.found.end()), scratch.found.end());
    const auto first = static_cast<std::uint32_t>(scratch.outcomeDeclares.size());
    scratch.outcomeDeclares.insert(scratch.outcomeDeclares.end(), scratch.found.begin(), scratch.found.end());
    scratch.outcomes.push_back({rule, fired, first, static_cast<std::uint32_t>(scratch.found.size())});

    if (fired != compiled_[rule].firesOnEmpty || !scratch.found.empty()) {
      for (const std::uint32_t dependent : compiled_[rule].dependents) {
        queue.push_back(dependent);
        std::push_heap(queue.begin(), queue.end(), lowestFirst);
      }
    }
  }
}

bool RuleSet::Evaluate(std::uint32_t index, Scratch& scratch) const {
  const Node& node = nodes_[index];
  const std::size_t mark = scratch.found.size();
  const auto children = std::span(children_).subspan(node.firstChild, node.childCount);
  bool result = false;
  switch (node.kind) {
    case NodeKind::Api:
    case NodeKind::Library:
      for (const Scratch::Hit& hit : scratch.HitsOf(node.target)) scratch.found.push_back(hit.declare);
      result = scratch.found.size() > mark;
      break;
    case NodeKind::Match:
      if (const Scratch::Outcome* outcome = scratch.OutcomeOf(node.target)) {
        result = outcome->fired;
        const auto declares = scratch.DeclaresOf(*outcome);
        scratch.found.insert(scratch.found.end(), declares.begin(), declares.end());
      } else {
        result = compiled_[node.target].firesOnEmpty;
      }
      break;
    case NodeKind::And:
      result = std::all_of(children.begin(), children.end(), [&](std::uint32_t c) { return Evaluate(c, scratch); });
      break;
    case NodeKind::Or:
      // Every true child reports its declares, so none is skipped.
      for (const std::uint32_t child : children) result = Evaluate(child, scratch) || result;
      break;
    case NodeKind::AtLeast: {
      std::uint32_t trueChildren = 0;
      for (const std::uint32_t child : children) trueChildren += Evaluate(child, scratch) ? 1 : 0;
      result = trueChildren >= node.atLeast;
      break;
    }
    case NodeKind::Optional:
      for (const std::uint32_t child : children) Evaluate(child, scratch);
      result = true;
      break;
    case NodeKind::Not:
      result = !Evaluate(children.front(), scratch);
      scratch.found.resize(mark);  // nothing under a "not" is reported
      break;
  }
  if (!result) scratch.found.resize(mark);
  return result;
}

DeclareCapabilities::DeclareCapabilities(std::span<const Capability> capabilities, std::size_t declareCount)
    : starts_(declareCount + 1, 0) {
  for (const Capability& capability : capabilities) {
    for (const std::uint32_t declare : capability.declares) {
      if (declare < declareCount) ++starts_[declare + 1];
    }
  }
  std::partial_sum(starts_.begin(), starts_.end(), starts_.begin());
  items_.resize(starts_.back());
  std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
  for (std::uint32_t i = 0; i < capabilities.size(); ++i) {
    for (const std::uint32_t declare : capabilities[i].declares) {
      if (declare < declareCount) items_[next[declare]++] = i;
    }
  }
}

const RuleSet& BuiltinRuleSet() {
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
