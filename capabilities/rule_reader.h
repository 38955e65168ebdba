#pragma once
// Reads one rule file, YAML in a subset of the capability-rule format analysts
// write for import-based tools:
//
//   rule:
//     meta:
//       name: NAME                 # required
//       namespace: A/B/C
//       description: one line
//       att&ck: [Tactic::Technique [T1234]]
//       mbc: []                    # optional
//       references: []             # optional
//       examples:                  # optional: declare sets, "FUNCTION LIBRARY" a line
//         fires: [TEXT...]         # each must fire the rule
//         misses: [TEXT...]        # each must not
//     features:
//       - and:                     # exactly one node
//         - api: kernel32.VirtualAllocEx
//         - 2 or more: [...]
//
// Nodes: and, or, not, optional, "N or more"; leaves: api, library, match,
// component. "authors", "scopes", "scope", "lib" and "maec/..." in meta, and
// "examples" in another form than the mapping above (other tools list sample
// files there), are allowed and ignored. Only the shape is checked here;
// RuleSet::Compile checks what the rules say.
#include <cstddef>
#include <string_view>
#include <variant>

#include "capabilities/rule.h"
#include "capabilities/rule_limits.h"

namespace brasq::capabilities {

// The rule `text` holds; `file` names it in messages.
std::variant<Rule, RuleError> ReadRule(std::string_view text, std::string_view file);

}  // namespace brasq::capabilities
