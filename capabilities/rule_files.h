#pragma once
// Rule files read from disk, and the rule set of a run: the built-in rules,
// those of the files, or both. Compiled rule files (compiled_rules.h) are read
// in every build; YAML rule files where there is a YAML library (elsewhere
// no_rule_reader.cpp refuses each, and ReadsYamlRuleFiles says so first).
#include <span>
#include <variant>
#include <vector>

#include "capabilities/rule.h"
#include "capabilities/rule_set.h"
#include "platform/path_text.h"

namespace brasq::capabilities {

// Whether this build reads YAML rule files (rule_reader.h).
bool ReadsYamlRuleFiles();

// The rules of `paths`, in their order: a path is a rule file, a compiled
// rule file (told by its first bytes, whatever its name) or a folder whose
// *.yml files, in its subfolders too, are read in path order. The first fault
// ends the reading: a file that cannot be read or is no rule, or a folder
// without rule files.
std::variant<std::vector<Rule>, RuleError> ReadRuleFiles(std::span<const PathText> paths);

// The built-in rules (unless `builtin` is false) followed by those of `paths`,
// checked and compiled together: a rule of a file cannot take a built-in
// rule's name, and may match one. A rule that uses a feature this tool cannot
// evaluate (Rule::unsupported), or matches such a rule, is left out with a
// warning in `skipped`, "FILE:LINE: rule 'NAME' is skipped: ..."; with
// `strict`, the first such rule is the fault instead.
std::variant<RuleSet, RuleError> LoadRuleSet(std::span<const PathText> paths, bool builtin, bool strict = false,
                                             std::vector<RuleError>* skipped = nullptr);

}  // namespace brasq::capabilities
