#pragma once
// What the rule fuzzers ask of every rule read and every rule set compiled
// from it: its texts within the readers' bound and its names without control
// characters; the set matched against declares of the functions its rules
// name, the same functions as PE imports, and the components they name, each
// capability found reporting rows of what was matched, in order, each once.
// A broken promise stops the fuzzer (__builtin_trap).
#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "capabilities/matcher.h"
#include "capabilities/name_key.h"
#include "capabilities/rule_examples.h"
#include "capabilities/rule_limits.h"
#include "capabilities/rule_set.h"

namespace brasq::fuzz {

using namespace brasq::capabilities;

// The functions and libraries a rule's api and library leaves name, and the
// components its component leaves name.
inline void CollectNames(const RuleNode& node, std::vector<std::string>& functions,
                         std::vector<std::string>& libraries, std::vector<ProjectComponent>& components) {
  if (node.kind == NodeKind::Component) {
    components.push_back({node.text, node.text, std::nullopt});
  } else if (node.kind == NodeKind::Api) {
    const ApiName name = SplitApiName(node.text);
    functions.emplace_back(name.function);
    libraries.emplace_back(name.library.empty() ? "kernel32.dll" : name.library);
  } else if (node.kind == NodeKind::Library) {
    functions.emplace_back("Anything");
    libraries.emplace_back(node.text);
  }
  for (const RuleNode& child : node.children) CollectNames(child, functions, libraries, components);
}

// The bytes of a rule's texts, which YAML aliases may repeat.
inline std::size_t TextBytes(const RuleNode& node) {
  std::size_t bytes = node.text.size();
  for (const RuleNode& child : node.children) bytes += TextBytes(child);
  return bytes;
}
inline std::size_t TextBytes(const Rule& rule) {
  std::size_t bytes = rule.name.size() + rule.space.size() + rule.description.size() + TextBytes(rule.features);
  for (const auto* texts : {&rule.attack, &rule.mbc, &rule.references}) {
    for (const std::string& text : *texts) bytes += text.size();
  }
  return bytes;
}

inline bool HoldsControl(std::string_view name) {
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// A rule as a reader may give it: within the bounds, its names plain.
inline void CheckRule(const Rule& rule) {
  if (TextBytes(rule) > kMaxRuleTextBytes || HoldsControl(rule.name) || HoldsControl(rule.space)) __builtin_trap();
}

inline void CheckCapabilities(std::span<const Capability> found, std::size_t rowCount) {
  for (const Capability& capability : found) {
    if (capability.rule == nullptr) __builtin_trap();
    for (std::size_t i = 0; i < capability.rows.size(); ++i) {
      if (capability.rows[i] >= rowCount) __builtin_trap();
      if (i > 0 && capability.rows[i] <= capability.rows[i - 1]) __builtin_trap();
    }
  }
}

// `rules` compiled as a run compiles them; when they compile, their examples
// (those of rules not built in, as --check-rules matches them) and declares,
// PE imports and components of what they name, matched. A fault must come as
// a message, never half a rule set, and an example's fault names the file of
// a rule.
inline void CompileAndMatch(std::vector<Rule> rules) {
  std::vector<std::string> functions;
  std::vector<std::string> libraries;
  std::vector<ProjectComponent> components;
  std::vector<std::string> files;
  for (const Rule& rule : rules) {
    if (rule.builtin) continue;
    CollectNames(rule.features, functions, libraries, components);
    files.push_back(rule.file);
  }
  auto compiled = RuleSet::Compile(std::move(rules));
  if (const auto* error = std::get_if<RuleError>(&compiled)) {
    if (error->what.empty()) __builtin_trap();
    return;
  }
  const RuleSet& set = std::get<RuleSet>(compiled);
  for (const RuleError& fault : CheckExamples(set, [](const Rule& r) { return !r.builtin; })) {
    if (fault.what.empty() || std::find(files.begin(), files.end(), fault.file) == files.end()) __builtin_trap();
  }
  std::vector<Declare> declares;
  for (std::size_t i = 0; i < functions.size(); ++i) declares.push_back({functions[i], libraries[i]});
  Matcher matcher(set);
  CheckCapabilities(matcher.Match(declares), declares.size());
  // Again, so that a second pass over the kept tables is fuzzed too, and with nothing declared.
  CheckCapabilities(matcher.Match(declares), declares.size());
  CheckCapabilities(matcher.Match(std::span<const Declare>{}), 0);
  // The same functions as PE imports after the declares, and the components last.
  std::vector<PeImport> imports;
  for (std::size_t i = 0; i < functions.size(); ++i) imports.push_back({libraries[i], functions[i], std::nullopt});
  CheckCapabilities(matcher.Match(Calls{declares, imports, components}),
                    declares.size() + imports.size() + components.size());
}

}  // namespace brasq::fuzz
