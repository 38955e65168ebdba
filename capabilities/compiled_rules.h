#pragma once
// Compiled rule files: rules checked once and written into one binary file in
// the form of the built-in table (builtin_rules.h: each rule's texts, its
// nodes in preorder and its examples), so that a run reads them without
// parsing YAML, and in every build, one without a YAML library too.
//
// The file: the magic (kCompiledRulesMagic), the format (a little-endian
// 32-bit number) and the writing program's version (its length, 32 bits, and
// its bytes), which every format keeps in that place so that any later format
// is told apart; then the body's length (64 bits), its FNV-1a checksum (64
// bits) and the body: the rules, each its file, line, name, namespace,
// description, whether it is built in, its ATT&CK, MBC and reference entries,
// its nodes and its examples. Numbers are little-endian, a text is its length
// (32 bits) and its bytes, and a list its count (32 bits) and its items.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "capabilities/rule.h"

namespace brasq::capabilities {

// The first bytes of a compiled rule file. No rule text starts so: 0x89 is no
// UTF-8 lead byte, and YAML files are read as UTF-8.
inline constexpr std::string_view kCompiledRulesMagic{"\x89" "BRASQ-RULES\r\n\x1A\n", 16};
// The layout this program writes and reads.
inline constexpr std::uint32_t kCompiledRulesFormat = 1;
// The most bytes of the writing program's version a file may give.
inline constexpr std::size_t kMaxCompiledVersionBytes = 64;

// Whether `bytes` start as a compiled rule file does (damaged or not).
bool IsCompiledRules(std::string_view bytes);

// `rules` as a compiled rule file, in their order; `version` is the writing
// program's version, named when another version cannot read the file. The
// rules are as read from rule files: each within the limits of rule_limits.h.
std::string WriteCompiledRules(std::span<const Rule> rules, std::string_view version);

// The rules of a compiled rule file, in their order, each with the file and
// line it was compiled from; `file` names the compiled file in messages: a
// file cut short, of another format, or damaged is "FILE: what is wrong".
// Every count is checked against the bytes left before anything is made of
// it, and each rule against the limits of rule_limits.h, so that no input can
// ask for more memory than a few times its size.
std::variant<std::vector<Rule>, RuleError> ReadCompiledRules(std::string_view bytes, std::string_view file);

}  // namespace brasq::capabilities
