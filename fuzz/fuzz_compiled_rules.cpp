// Fuzzes compiled rule files as a run reads them: the bytes read as a
// compiled file (its seeds written by --compile-rules), which either fail
// with a message naming the file or give rules within the bounds of a rule
// read from YAML, which write back to a file that reads as the same rules;
// those rules are then compiled with the built-in ones and matched as
// rule_set_checks.h says. The checksum would turn away nearly every mutation
// before its body is read, so each input is read again with its header's
// body length and checksum made to fit what follows. A crash, a sanitizer report, a leak, an input that
// asks for memory out of proportion to its size or a slow input is a fault.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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

// `bytes` with the body length and checksum of their header set to fit the
// bytes after it (as compiled_rules.h lays them out: FNV-1a, 64 bits), or
// nothing when the header is not whole.
std::optional<std::string> Refitted(std::string_view bytes) {
  std::size_t at = kCompiledRulesMagic.size() + 4;
  if (!bytes.starts_with(kCompiledRulesMagic) || bytes.size() < at + 4) return std::nullopt;
  std::size_t version = 0;
  for (int i = 0; i < 4; ++i) version |= std::size_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  at += 4;
  if (version > kMaxCompiledVersionBytes || bytes.size() < at + version + 16) return std::nullopt;
  at += version;
  std::string refitted(bytes);
  const std::string_view body = bytes.substr(at + 16);
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (const char byte : body) hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001B3ULL;
  for (int i = 0; i < 8; ++i) {
    refitted[at + i] = static_cast<char>(body.size() >> (8 * i));
    refitted[at + 8 + i] = static_cast<char>(hash >> (8 * i));
  }
  return refitted;
}

void Check(std::string_view bytes) {
  static const std::vector<Rule> builtin = BuiltinRules();
  constexpr std::string_view kFile = "fuzz.rules";
  auto read = ReadCompiledRules(bytes, kFile);
  if (const auto* error = std::get_if<RuleError>(&read)) {
    if (error->what.empty() || error->file != kFile || error->line != 0) __builtin_trap();
    return;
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
  brasq::fuzz::CompileAndMatch(std::move(set));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Check(bytes);
  if (const std::optional<std::string> refitted = Refitted(bytes)) Check(*refitted);
  return 0;
}
