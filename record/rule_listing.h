#pragma once
// A rule set listed, one rule after another, by namespace, then name: what
// --list-rules writes.
//   text:  "NAME (NAMESPACE) [IDS]", then "  file: FILE" and "  description: TEXT"
//   jsonl: {"rule","namespace","attack":[...],"mbc":[...],"description","file"}
// The ids and entries are those of a capability in a record (rule_ids.h).
#include <string>

#include "capabilities/rule.h"

namespace brasq::record {

void AppendRuleText(std::string& out, const capabilities::Rule& rule);
void AppendRuleJsonl(std::string& out, const capabilities::Rule& rule);

}  // namespace brasq::record
