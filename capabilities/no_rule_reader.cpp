// The YAML rule reader of a build without the YAML library (the Windows
// build): each YAML rule file is refused, and the front ends ask
// ReadsYamlRuleFiles before they offer to check one. Compiled rule files and
// the built-in rules are read in every build.
#include "capabilities/rule_files.h"
#include "capabilities/rule_reader.h"

namespace brasq::capabilities {

bool ReadsYamlRuleFiles() { return false; }

std::variant<Rule, RuleError> ReadRule(std::string_view /*text*/, std::string_view file) {
  return RuleError{std::string(file), 0,
                   "is no compiled rule file, and this build reads no YAML rule file (it has no YAML library): "
                   "compile the rules with --compile-rules where one is read"};
}

}  // namespace brasq::capabilities
