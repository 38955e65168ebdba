#pragma once
// What a list of rules must be before it can be matched: every rule named,
// each name once, every node well formed, every "match:" naming a rule of the
// list and no rule reaching itself through them.
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "capabilities/rule.h"
#include "capabilities/rule_limits.h"

namespace brasq::capabilities {

// The first fault of the list, in rule order; when there is none, the order
// to evaluate the rules in (indexes into `rules`), each after the rules it
// names, otherwise in list order.
std::variant<std::vector<std::uint32_t>, RuleError> CheckRules(std::span<const Rule> rules);

}  // namespace brasq::capabilities
