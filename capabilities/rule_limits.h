#pragma once
// The bounds on what one rule may hold, however it is read: from a YAML rule
// file, where aliases can repeat a node or a text without repeating its bytes,
// or from a compiled rule file, which may be damaged or made to harm. Each
// keeps a short input from asking for endless work or memory.
#include <cstddef>

namespace brasq::capabilities {

// The largest YAML rule file read; a rule is a few hundred bytes.
inline constexpr std::size_t kMaxRuleFileBytes = std::size_t{1} << 20;

// The most nodes one rule may hold once YAML aliases are followed: an alias
// repeats a node without repeating its text, so a short file could otherwise
// stand for an endless tree.
inline constexpr std::size_t kMaxRuleNodes = 10'000;

// The deepest a rule's nodes may nest; deeper trees are refused rather than
// walked, so that no rule can exhaust the stack.
inline constexpr int kMaxRuleDepth = 64;

// The most bytes the texts of one rule may come to (names, entries, leaves
// and keys), an aliased text counted each time it is used: an alias repeats a
// text without repeating its bytes, so a file of a hundred KiB could otherwise
// ask for gigabytes. Real rules hold a few KiB.
inline constexpr std::size_t kMaxRuleTextBytes = std::size_t{4} << 20;

// The most examples one rule may give: each is matched on its own, and an
// alias can repeat one at the cost of a few bytes. Real rules give a few.
inline constexpr std::size_t kMaxRuleExamples = 1'000;

// The largest compiled rule file read: it is read whole, and its rules take
// a few times its size in memory. 1,000 rules come to about half a MiB.
inline constexpr std::size_t kMaxCompiledRuleFileBytes = std::size_t{64} << 20;

}  // namespace brasq::capabilities
