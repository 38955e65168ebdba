#pragma once
// A rule's catalogue entries as the outputs show them: its ids in one line of
// text, and its entries as JSON objects, the same in a capability of a record
// and in the list of rules.
#include <string>

#include "capabilities/rule.h"

namespace brasq::record {

// "T1055.012, E1055.012": the ATT&CK ids, then the MBC ids.
void AppendRuleIds(std::string& out, const capabilities::Rule& rule);

// "attack":[{"tactic","technique","subtechnique","id"},...],
// "mbc":[{"objective","behavior","method","id"},...]; a part an entry does not
// name (a technique's sub-technique, a behavior's method) is "".
void AppendRuleIdsJson(std::string& out, const capabilities::Rule& rule);

}  // namespace brasq::record
