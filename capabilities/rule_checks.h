#pragma once
// What a list of rules must be before it can be matched: every rule named,
// each name once, every node well formed, every "match:" naming a rule of the
// list and no rule reaching itself through them.
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "capabilities/rule.h"

namespace brasq::capabilities {

// The deepest a rule's nodes may nest; deeper trees are refused rather than
// walked, so that no rule can exhaust the stack.
inline constexpr int kMaxRuleDepth = 64;

// The first fault of the list, in rule order; when there is none, the order
// to evaluate the rules in (indexes into `rules`), each after the rules it
// names, otherwise in list order.
std::variant<std::vector<std::uint32_t>, RuleError> CheckRules(std::span<const Rule> rules);

}  // namespace brasq::capabilities
