#include "capabilities/matcher.h"

#include <algorithm>
#include <bit>

#include "capabilities/name_key.h"

namespace brasq::capabilities {

namespace {

// Rows looked up between two looks at the stop.
constexpr std::uint32_t kRowsBetweenStops = 1024;

}  // namespace

Matcher::Matcher(const RuleSet& rules, const std::atomic<bool>* stop)
    : rules_(&rules),
      stop_(stop),
      leafHits_(rules.leaves_.size()),
      ruleStates_(rules.rules_.size()),
      queued_((rules.rules_.size() + 63) / 64, 0),
      nodeTrue_(rules.nodes_.size(), 0),
      leafTaken_(rules.leaves_.size(), 0),
      ruleTaken_(rules.rules_.size(), 0) {}

std::span<const Capability> Matcher::Match(const LoadResult& result, std::span<const PeImport> imports,
                                           std::span<const ProjectComponent> components) {
  if (!result.IsLoaded()) {
    capabilities_.clear();
    return {};
  }
  return Match(Calls{result.declares, imports, components});
}

std::span<const Capability> Matcher::Match(const Calls& calls) {
  StartPass();
  if (!FindHits(calls) || !EvaluateQueued()) {
    // What is queued is of this pass: the next starts with none.
    std::fill(queued_.begin(), queued_.end(), 0);
    return {};
  }
  Report();
  return capabilities_;
}

void Matcher::StartPass() {
  // The tables tell this pass's entries from older ones by the pass number,
  // so that nothing has to be cleared; when the numbers run out, they are.
  if (++pass_ == 0) {
    std::fill(leafHits_.begin(), leafHits_.end(), LeafHits{});
    std::fill(ruleStates_.begin(), ruleStates_.end(), RuleState{});
    pass_ = 1;
  }
  hits_.clear();
  evaluated_.clear();
  found_.clear();
  capabilities_.clear();
}

bool Matcher::FindHits(const Calls& calls) {
  libraryKnown_ = false;
  std::uint32_t row = 0;
  for (const Declare& declare : calls.declares) {
    if (row % kRowsBetweenStops == 0 && Stopped()) return false;
    FindFunctionHits(declare.function, declare.library, row++);
  }
  for (const PeImport& imported : calls.imports) {
    if (row % kRowsBetweenStops == 0 && Stopped()) return false;
    FindFunctionHits(imported.function, imported.library, row++);
  }
  for (const ProjectComponent& component : calls.components) {
    if (row % kRowsBetweenStops == 0 && Stopped()) return false;
    FindComponentHits(component.file, row);
    FindComponentHits(component.progid, row++);
  }
  return true;
}

void Matcher::FindFunctionHits(std::string_view function, std::string_view library, std::uint32_t row) {
  const RuleSet& rules = *rules_;
  // The library key of the row before, which most often serves the next one too.
  const auto libraryKey = [this](std::string_view stored) {
    if (!libraryKnown_ || stored != libraryStored_) {
      LowerInto(stored, library_);
      libraryStored_ = stored;
      libraryKnown_ = true;
    }
    return LibraryKey(library_);
  };
  if (const LeafRange* leaves = rules.functions_.Find(function)) {
    // Those of any library first, then the rest by library: one search
    // finds this row's, however many libraries the rules name.
    const auto ids = std::span(rules.leafIds_).subspan(leaves->first, leaves->count);
    auto at = ids.begin();
    for (; at != ids.end() && rules.leaves_[*at].library.empty(); ++at) AddHit(*at, row);
    if (at != ids.end()) {
      const std::string_view key = libraryKey(library);
      at = std::lower_bound(at, ids.end(), key, [&rules](std::uint32_t leaf, std::string_view wanted) {
        return std::string_view(rules.leaves_[leaf].library) < wanted;
      });
      for (; at != ids.end() && rules.leaves_[*at].library == key; ++at) AddHit(*at, row);
    }
  }
  if (rules.libraries_.Empty()) return;
  if (const LeafRange* leaves = rules.libraries_.Find(libraryKey(library))) {
    for (std::uint32_t k = 0; k < leaves->count; ++k) AddHit(rules.leafIds_[leaves->first + k], row);
  }
}

void Matcher::FindComponentHits(const std::optional<std::string>& name, std::uint32_t row) {
  if (!name || rules_->components_.Empty()) return;
  LowerInto(*name, component_);
  const LeafRange* leaves = rules_->components_.Find(ComponentKey(component_));
  if (!leaves) return;
  for (std::uint32_t k = 0; k < leaves->count; ++k) {
    const std::uint32_t leaf = rules_->leafIds_[leaves->first + k];
    // A file and a ProgID of one component that a leaf both names are one hit.
    const LeafHits& hits = leafHits_[leaf];
    if (hits.pass == pass_ && hits_[hits.last].row == row) continue;
    AddHit(leaf, row);
  }
}

void Matcher::AddHit(std::uint32_t leaf, std::uint32_t row) {
  const auto hit = static_cast<std::uint32_t>(hits_.size());
  hits_.push_back({row, kNone});
  LeafHits& hits = leafHits_[leaf];
  if (hits.pass == pass_) {
    hits_[hits.last].next = hit;
    hits.last = hit;
    return;
  }
  hits = {pass_, hit, hit};
  const RuleSet::Leaf& held = rules_->leaves_[leaf];
  for (std::uint32_t k = 0; k < held.ruleCount; ++k) Queue(rules_->leafRules_[held.firstRule + k]);
}

bool Matcher::EvaluateQueued() {
  // A rule none of whose leaves matched, naming only rules that came out as
  // they do on an empty table, comes out so too: only the rules the hits
  // touched are evaluated, and then those that name a rule that came out
  // otherwise.
  for (std::size_t word = 0; word < queued_.size(); ++word) {
    if (queued_[word] != 0 && Stopped()) return false;
    while (queued_[word] != 0) {
      const auto rule =
          static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(queued_[word])));
      queued_[word] &= queued_[word] - 1;
      EvaluateRule(rule);
    }
  }
  return true;
}

void Matcher::EvaluateRule(std::uint32_t rule) {
  const RuleSet::Compiled& compiled = rules_->compiled_[rule];
  working_.clear();
  const bool fired = Evaluate(compiled.root);
  if (fired) {
    ++evaluation_;
    Collect(compiled.root);
  }
  std::sort(working_.begin(), working_.end());
  working_.erase(std::unique(working_.begin(), working_.end()), working_.end());
  RuleState& state = ruleStates_[rule];
  state.evaluated = pass_;
  state.fired = fired;
  state.first = static_cast<std::uint32_t>(found_.size());
  state.count = static_cast<std::uint32_t>(working_.size());
  found_.insert(found_.end(), working_.begin(), working_.end());
  evaluated_.push_back(rule);

  if (fired != compiled.firesOnEmpty || !working_.empty()) {
    for (std::uint32_t i = 0; i < compiled.dependentCount; ++i) Queue(rules_->dependents_[compiled.firstDependent + i]);
  }
}

bool Matcher::Evaluate(std::uint32_t index) {
  const RuleSet::Node& node = rules_->nodes_[index];
  const auto children = std::span(rules_->children_).subspan(node.firstChild, node.childCount);
  bool result = false;
  switch (node.kind) {
    case NodeKind::Api:
    case NodeKind::Library:
    case NodeKind::Component:
      result = leafHits_[node.target].pass == pass_;
      break;
    case NodeKind::Match: {
      const RuleState& state = ruleStates_[node.target];
      result = state.evaluated == pass_ ? state.fired : rules_->compiled_[node.target].firesOnEmpty;
      break;
    }
    case NodeKind::And:
      result = std::all_of(children.begin(), children.end(), [this](std::uint32_t child) { return Evaluate(child); });
      break;
    case NodeKind::Or:
      // Every child is evaluated: each true one reports its rows.
      for (const std::uint32_t child : children) result = Evaluate(child) || result;
      break;
    case NodeKind::AtLeast: {
      std::uint32_t trueChildren = 0;
      for (const std::uint32_t child : children) trueChildren += Evaluate(child) ? 1 : 0;
      result = trueChildren >= node.atLeast;
      break;
    }
    case NodeKind::Optional:
      for (const std::uint32_t child : children) Evaluate(child);
      result = true;
      break;
    case NodeKind::Not:
      result = !Evaluate(children.front());
      break;
  }
  nodeTrue_[index] = result ? 1 : 0;
  return result;
}

void Matcher::Collect(std::uint32_t index) {
  const RuleSet::Node& node = rules_->nodes_[index];
  switch (node.kind) {
    case NodeKind::Api:
    case NodeKind::Library:
    case NodeKind::Component: {
      if (leafTaken_[node.target] == evaluation_) break;
      leafTaken_[node.target] = evaluation_;
      const LeafHits& hits = leafHits_[node.target];
      for (std::uint32_t hit = hits.first; hit != kNone; hit = hits_[hit].next) working_.push_back(hits_[hit].row);
      break;
    }
    case NodeKind::Match: {
      const RuleState& state = ruleStates_[node.target];
      if (state.evaluated != pass_ || ruleTaken_[node.target] == evaluation_) break;
      ruleTaken_[node.target] = evaluation_;
      working_.insert(working_.end(), found_.begin() + state.first, found_.begin() + state.first + state.count);
      break;
    }
    case NodeKind::Not:
      break;  // nothing under a "not" is reported
    default:
      // A true "and" had every child evaluated and true; the others evaluate every child.
      for (const std::uint32_t child : std::span(rules_->children_).subspan(node.firstChild, node.childCount)) {
        if (nodeTrue_[child] != 0) Collect(child);
      }
      break;
  }
}

void Matcher::Report() {
  const std::span<const std::uint32_t> found(found_);
  for (const std::uint32_t rule : evaluated_) {
    const RuleState& state = ruleStates_[rule];
    if (state.fired) capabilities_.push_back({&rules_->rules_[rule], found.subspan(state.first, state.count)});
  }
  for (const std::uint32_t rule : rules_->firesOnEmpty_) {
    if (ruleStates_[rule].evaluated != pass_) capabilities_.push_back({&rules_->rules_[rule], {}});
  }
  const auto rank = [this](const Capability& capability) {
    return rules_->compiled_[static_cast<std::size_t>(capability.rule - rules_->rules_.data())].rank;
  };
  std::sort(capabilities_.begin(), capabilities_.end(),
            [&rank](const Capability& a, const Capability& b) { return rank(a) < rank(b); });
}

}  // namespace brasq::capabilities
