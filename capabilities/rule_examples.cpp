/*
 * Checks each selected rule against its own examples, by matching each example and looking for
 * that rule among the capabilities found. A firing example must fire the rule, and every one of
 * its declares must be among the rule's reported rows. A near miss must not fire the rule. The
 * in-memory overload builds one Matcher over the whole rule set and turns each example into
 * declares for it.
 */
#include "capabilities/rule_examples.h"

#include <string>

#include "capabilities/matcher.h"

namespace brasq::capabilities {
namespace {

// Compares addresses, so the capabilities must come from matching this same rule set.
const Capability* Fired(std::span<const Capability> found, const Rule& rule) {
  for (const Capability& capability : found) {
    if (capability.rule == &rule) return &capability;
  }
  return nullptr;
}

std::string Spelled(const RuleExample::Named& declare) { return declare.function + " " + declare.library; }

}  // namespace

std::vector<RuleError> CheckExamples(const RuleSet& rules, const std::function<bool(const Rule&)>& checked,
                                     const ExampleMatch& match) {
  std::vector<RuleError> faults;
  for (const Rule& rule : rules.Rules()) {
    if (!checked(rule)) continue;
    for (const RuleExample& example : rule.examples) {
      const std::span<const Capability> found = match(example);
      const Capability* fired = Fired(found, rule);
      const auto fault = [&](std::string what) {
        faults.push_back({rule.file, example.line, "rule " + Quoted(rule.name) + " " + std::move(what)});
      };
      if (!example.fires) {
        if (fired != nullptr) fault("fires on its near miss");
        continue;
      }
      if (fired == nullptr) {
        fault("does not fire on its example");
        continue;
      }
      // A firing example is the set that makes the rule: each of its declares takes part.
      std::vector<bool> reported(example.declares.size(), false);
      // An example's rows are its declares, numbered first.
      for (const std::uint32_t row : fired->rows) {
        // Rows at or past the declare count are passed over: with three declares, rows 0 and 2
        // leave declare 1 unreported.
        if (row < reported.size()) reported[row] = true;
      }
      for (std::size_t i = 0; i < reported.size(); ++i) {
        if (!reported[i]) fault("fires on its example but does not report " + Quoted(Spelled(example.declares[i])));
      }
    }
  }
  return faults;
}

std::vector<RuleError> CheckExamples(const RuleSet& rules, const std::function<bool(const Rule&)>& checked) {
  Matcher matcher(rules);
  std::vector<Declare> declares;
  // The declares vector is reused for each example, and the returned span is read before the next
  // example is matched.
  return CheckExamples(rules, checked, [&](const RuleExample& example) {
    declares.clear();
    for (const RuleExample::Named& named : example.declares) declares.push_back({named.function, named.library});
    return matcher.Match(declares);
  });
}

}  // namespace brasq::capabilities
