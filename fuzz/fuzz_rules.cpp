// Fuzzes rule files as a run reads them: the text read as a rule, compiled
// with the built-in rules (so that its names may clash with theirs and its
// "match:" name them), then matched as rule_set_checks.h says. Its texts,
// aliases followed, must stay within the reader's bound and its names hold no
// control character. A crash, a sanitizer report, a leak or a slow input is a
// fault.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "capabilities/builtin_rules.h"
#include "capabilities/rule_reader.h"
#include "fuzz/rule_set_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brasq::capabilities;
  static const std::vector<Rule> builtin = BuiltinRules();
  auto read = ReadRule(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.yml");
  if (const auto* error = std::get_if<RuleError>(&read)) {
    if (error->what.empty() || error->file != "fuzz.yml") __builtin_trap();
    return 0;
  }
  const Rule& rule = std::get<Rule>(read);
  brasq::fuzz::CheckRule(rule);
  std::vector<Rule> rules = builtin;
  rules.push_back(rule);
  brasq::fuzz::CompileAndMatch(std::move(rules));
  return 0;
}
