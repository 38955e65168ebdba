#pragma once
// What Python sees of a rule: its catalogue entries (the classes Attack and
// Mbc), shared by a Capability and a Rule, and the rule itself (the class
// Rule), which iterating over a Rules gives. Each is a copy that outlives the
// rule set it came from.
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "capabilities/rule.h"

namespace brasq::python {

// A new list of Attack, one an entry of a rule's `entries`, in their order.
pybind11::list AttackList(const std::vector<std::string>& entries);
// A new list of Mbc, one an entry of a rule's `entries`, in their order.
pybind11::list MbcList(const std::vector<std::string>& entries);

// A Rule of `rule`.
pybind11::object RuleObject(const capabilities::Rule& rule);

// Adds Attack, Mbc and Rule to `module`.
void BindRuleTypes(pybind11::module_& module);

}  // namespace brasq::python
