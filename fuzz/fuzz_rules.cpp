// Fuzzes rule files as a run reads them: the text read as a rule, compiled
// with the built-in rules (so that its names may clash with theirs and its
// "match:" name them), then matched against declares of the functions it
// names, the same functions as PE imports, and the components it names. Its texts, aliases followed, must stay within the reader's bound and
// its names hold no control character. A fault must come as a message with a
// place, never half a rule set; every capability found must report rows of
// what was matched, in order, each once. A crash, a sanitizer report, a leak or a
// slow input is a fault.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "capabilities/builtin_rules.h"
#include "capabilities/matcher.h"
#include "capabilities/name_key.h"
#include "capabilities/rule_reader.h"
#include "capabilities/rule_set.h"

namespace {

using namespace brasq::capabilities;

// The functions and libraries the rule's api and library leaves name, and
// the components its component leaves name.
void CollectNames(const RuleNode& node, std::vector<std::string>& functions, std::vector<std::string>& libraries,
                  std::vector<brasq::ProjectComponent>& components) {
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

// The bytes of the rule's texts, which aliases may repeat: bounded by the reader.
std::size_t TextBytes(const RuleNode& node) {
  std::size_t bytes = node.text.size();
  for (const RuleNode& child : node.children) bytes += TextBytes(child);
  return bytes;
}
std::size_t TextBytes(const Rule& rule) {
  std::size_t bytes = rule.name.size() + rule.space.size() + rule.description.size() + TextBytes(rule.features);
  for (const auto* texts : {&rule.attack, &rule.mbc, &rule.references}) {
    for (const std::string& text : *texts) bytes += text.size();
  }
  return bytes;
}

bool HoldsControl(std::string_view name) {
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

void CheckCapabilities(std::span<const Capability> found, std::size_t rowCount) {
  for (const Capability& capability : found) {
    if (capability.rule == nullptr) __builtin_trap();
    for (std::size_t i = 0; i < capability.rows.size(); ++i) {
      if (capability.rows[i] >= rowCount) __builtin_trap();
      if (i > 0 && capability.rows[i] <= capability.rows[i - 1]) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<Rule> builtin = BuiltinRules();
  auto read = ReadRule(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.yml");
  if (const auto* error = std::get_if<RuleError>(&read)) {
    if (error->what.empty() || error->file != "fuzz.yml") __builtin_trap();
    return 0;
  }
  const Rule& rule = std::get<Rule>(read);
  if (TextBytes(rule) > kMaxRuleTextBytes || HoldsControl(rule.name) || HoldsControl(rule.space)) __builtin_trap();
  std::vector<std::string> functions;
  std::vector<std::string> libraries;
  std::vector<brasq::ProjectComponent> components;
  CollectNames(rule.features, functions, libraries, components);

  std::vector<Rule> rules = builtin;
  rules.push_back(rule);
  auto compiled = RuleSet::Compile(std::move(rules));
  if (const auto* error = std::get_if<RuleError>(&compiled)) {
    if (error->what.empty()) __builtin_trap();
    return 0;
  }
  std::vector<brasq::Declare> declares;
  for (std::size_t i = 0; i < functions.size(); ++i) declares.push_back({functions[i], libraries[i]});
  Matcher matcher(std::get<RuleSet>(compiled));
  CheckCapabilities(matcher.Match(declares), declares.size());
  // Again, so that a second pass over the kept tables is fuzzed too, and with nothing declared.
  CheckCapabilities(matcher.Match(declares), declares.size());
  CheckCapabilities(matcher.Match(std::span<const brasq::Declare>{}), 0);
  // The same functions as PE imports after the declares, and the components last.
  std::vector<brasq::PeImport> imports;
  for (std::size_t i = 0; i < functions.size(); ++i) imports.push_back({libraries[i], functions[i], std::nullopt});
  CheckCapabilities(matcher.Match(Calls{declares, imports, components}),
                    declares.size() + imports.size() + components.size());
  return 0;
}
