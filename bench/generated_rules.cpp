/*
 * Builds a fixed set of rules from a seeded generator and writes them two ways. The first is
 * rule-file text, one file per rule, assembled by RuleText from Key and AppendNode. The second is
 * one compiled file produced by WriteCompiledRules. Both writers call GeneratedRules afresh and
 * rely on it returning the same rules every time. Both throw std::runtime_error when a file cannot
 * be written.
 */
#include "bench/generated_rules.h"

#include "capabilities/compiled_rules.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "bench/bench_images.h"

namespace brasq::bench {
namespace {

using capabilities::NodeKind;
using capabilities::Rule;
using capabilities::RuleNode;

// The key that begins `node` in a rule file.
std::string Key(const RuleNode& node) {
  switch (node.kind) {
    case NodeKind::And:
      return "and:";
    case NodeKind::Or:
      return "or:";
    case NodeKind::Not:
      return "not:";
    case NodeKind::Optional:
      return "optional:";
    case NodeKind::AtLeast:
      // For example, atLeast 2 gives "2 or more:".
      return std::to_string(node.atLeast) + " or more:";
    case NodeKind::Api:
      return "api: " + node.text;
    case NodeKind::Library:
      return "library: " + node.text;
    case NodeKind::Match:
      return "match: " + node.text;
    case NodeKind::Component:
      return "component: " + node.text;
  }
  // Reached only for a kind outside the listed cases, and gives an empty key.
  return {};
}

// `node` as a rule file writes it, an item of a list indented by `indent`.
void AppendNode(std::string& text, const RuleNode& node, std::size_t indent) {
  text.append(indent, ' ');
  text += "- " + Key(node) + "\n";
  // Children are indented two more spaces, so features appended at 4 write "    - and:" and then "
  // - or:" beneath it.
  for (const RuleNode& child : node.children) AppendNode(text, child, indent + 2);
}

std::string RuleText(const Rule& rule) {
  std::string text = "rule:\n  meta:\n    name: " + rule.name + "\n    namespace: " + rule.space + "\n    att&ck:\n";
  for (const std::string& entry : rule.attack) text += "      - " + entry + "\n";
  text += "  features:\n";
  AppendNode(text, rule.features, 4);
  return text;
}

}  // namespace

std::vector<Rule> GeneratedRules(int count) {
  // A fixed seed, so every call draws the same sequence and hence the same rules.
  std::mt19937 random(1000);
  const auto functions = WindowsFunctions();
  const auto leaf = [&] {
    const WindowsFunction& pick = functions[random() % functions.size()];
    // About one leaf in four also names its library, as library.function.
    const bool qualified = random() % 4 == 0;
    return RuleNode{
        NodeKind::Api, 0, qualified ? std::string(pick.library) + "." + pick.function : pick.function, {}, 0};
  };
  std::vector<Rule> rules;
  for (int i = 0; i < count; ++i) {
    Rule rule;
    rule.name = "generated rule " + std::to_string(i);
    rule.space = "generated/" + std::to_string(i % 10);
    rule.attack = {"Execution::Native API [T1106]"};
    // Three draws per rule, made left to right because a braced initializer list evaluates in
    // order, so the leaves land in the same places on every call.
    rule.features = {NodeKind::And, 0, {}, {leaf(), {NodeKind::Or, 0, {}, {leaf(), leaf()}, 0}}, 0};
    rule.file = "generated.yml";
    rules.push_back(std::move(rule));
  }
  return rules;
}

PathText WriteGeneratedRuleFiles(const std::filesystem::path& folder, int count) {
  const std::filesystem::path rules = folder / "generated-rules";
  std::filesystem::create_directories(rules);
  int index = 0;
  for (const Rule& rule : GeneratedRules(count)) {
    char name[32];
    // Zero-padded to four digits, so 1,000 rules give rule-0000.yml to rule-0999.yml and the names
    // sort in rule order.
    std::snprintf(name, sizeof name, "rule-%04d.yml", index++);
    std::ofstream out(rules / name, std::ios::binary);
    out << RuleText(rule);
    if (!out.flush()) throw std::runtime_error("cannot write the rule file " + (rules / name).string());
  }
  return rules.native();
}

PathText WriteGeneratedCompiledRules(const std::filesystem::path& folder, int count) {
  const std::filesystem::path file = folder / "generated.rules";
  std::ofstream out(file, std::ios::binary);
  out << capabilities::WriteCompiledRules(GeneratedRules(count), "bench");
  if (!out.flush()) throw std::runtime_error("cannot write the compiled rule file " + file.string());
  return file.native();
}

}  // namespace brasq::bench
