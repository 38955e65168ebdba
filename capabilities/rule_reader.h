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
// Nodes: and, or, not, optional, "N or more"; leaves: api, library, match.
// "authors" in meta, and "examples" in another form than the mapping above
// (other tools list sample files there), are allowed and ignored. Only the shape is
// checked here; RuleSet::Compile checks what the rules say.
#include <cstddef>
#include <string_view>
#include <variant>

#include "capabilities/rule.h"

namespace brasq::capabilities {

// The largest rule file read; a rule is a few hundred bytes.
inline constexpr std::size_t kMaxRuleFileBytes = std::size_t{1} << 20;
// The most nodes one rule may hold once YAML aliases are followed: an alias
// repeats a node without repeating its text, so a short file could otherwise
// stand for an endless tree.
inline constexpr std::size_t kMaxRuleNodes = 10'000;

// The most bytes the texts of one rule file may come to (names, entries,
// leaves and keys), an aliased text counted each time it is used: an alias
// repeats a text without repeating its bytes, so a file of a hundred KiB could
// otherwise ask for gigabytes. Real rules hold a few KiB.
inline constexpr std::size_t kMaxRuleTextBytes = std::size_t{4} << 20;

// The most examples one rule may give: each is matched on its own, and an
// alias can repeat one at the cost of a few bytes. Real rules give a few.
inline constexpr std::size_t kMaxRuleExamples = 1'000;

// The rule `text` holds; `file` names it in messages.
std::variant<Rule, RuleError> ReadRule(std::string_view text, std::string_view file);

}  // namespace brasq::capabilities
