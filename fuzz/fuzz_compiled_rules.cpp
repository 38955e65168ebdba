// Fuzzes compiled rule files as a run reads them: the bytes read as a
// compiled file (its seeds written by --compile-rules), which either fail
// with a message naming the file or give rules within the bounds of a rule
// read from YAML, which write back to a file that reads as the same rules;
// those rules are then compiled with the built-in ones and matched as
// rule_set_checks.h says. A crash, a sanitizer report, a leak, an input that
// asks for memory out of proportion to its size or a slow input is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "capabilities/builtin_rules.h"
#include "capabilities/compiled_rules.h"
#include "fuzz/rule_set_checks.h"

namespace {

using namespace brasq::capabilities;

// The nodes of a tree and its depth, checked against the bounds.
std::size_t Nodes(const RuleNode& node, int depth) {
  if (depth > kMaxRuleDepth) __builtin_trap();
  std::size_t count = 1;
  for (const RuleNode& child : node.children) count += Nodes(child, depth + 1);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<Rule> builtin = BuiltinRules();
  constexpr std::string_view kFile = "fuzz.rules";
  auto read = ReadCompiledRules(std::string_view(reinterpret_cast<const char*>(data), size), kFile);
  if (const auto* error = std::get_if<RuleError>(&read)) {
    if (error->what.empty() || error->file != kFile || error->line != 0) __builtin_trap();
    return 0;
  }
  std::vector<Rule>& rules = std::get<std::vector<Rule>>(read);
  for (const Rule& rule : rules) {
    brasq::fuzz::CheckRule(rule);
    if (Nodes(rule.features, 1) > kMaxRuleNodes || rule.examples.size() > kMaxRuleExamples) __builtin_trap();
  }
  auto again = ReadCompiledRules(WriteCompiledRules(rules, "fuzz"), kFile);
  if (!std::holds_alternative<std::vector<Rule>>(again) || std::get<std::vector<Rule>>(again) != rules) {
    __builtin_trap();
  }
  // Beside the built-in rules, as a run reads the file with --rules.
  std::vector<Rule> set = builtin;
  set.insert(set.end(), rules.begin(), rules.end());
  brasq::fuzz::CompileAndMatch(std::move(set), kFile);
  return 0;
}
