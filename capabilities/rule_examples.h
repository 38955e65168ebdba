#pragma once
// The examples rules give of themselves (meta.examples), matched: each
// firing example must fire its rule, the rule reporting every declare of it,
// and each near miss must not fire it. The whole rule set is matched, so that
// a rule may name others in "match:".
#include <functional>
#include <span>
#include <vector>

#include "capabilities/capability.h"
#include "capabilities/rule.h"
#include "capabilities/rule_set.h"

namespace brasq::capabilities {

// The rules of `rules` that `checked` picks, each example matched through
// `match`, which gives the capabilities of an image declaring the example's
// declares (in their order) and reports nothing when it could not make one.
// One fault a failed example, as "FILE:LINE: what is wrong", in rule order.
using ExampleMatch = std::function<std::span<const Capability>(const RuleExample&)>;
std::vector<RuleError> CheckExamples(const RuleSet& rules, const std::function<bool(const Rule&)>& checked,
                                     const ExampleMatch& match);

// The same, matching each example's declares as they are, in memory.
std::vector<RuleError> CheckExamples(const RuleSet& rules, const std::function<bool(const Rule&)>& checked);

}  // namespace brasq::capabilities
