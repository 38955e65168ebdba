// The rule files of a build without the YAML library (the Windows build): none
// are read, and the front ends ask ReadsRuleFiles before they offer them. The
// built-in rules are in every build.
#include "capabilities/rule_files.h"

namespace brasq::capabilities {
namespace {

RuleError NotRead() { return {"--rules", 0, "rule files are not read in this build"}; }

}  // namespace

bool ReadsRuleFiles() { return false; }

std::variant<std::vector<Rule>, RuleError> ReadRuleFiles(std::span<const PathText> /*paths*/) { return NotRead(); }

std::variant<RuleSet, RuleError> LoadRuleSet(std::span<const PathText> /*paths*/, bool /*builtin*/, bool /*strict*/,
                                             std::vector<RuleError>* /*skipped*/) {
  return NotRead();
}

}  // namespace brasq::capabilities
