#include "capabilities/builtin_rules.h"

#include <string>

namespace brasq::capabilities {
namespace {

// The node at `next` with its children, leaving `next` after them.
RuleNode Decode(std::span<const BuiltinNode> nodes, std::size_t& next) {
  const BuiltinNode& stored = nodes[next++];
  RuleNode node{stored.kind, stored.atLeast, std::string(stored.text), {}, stored.line};
  node.children.reserve(stored.childCount);
  for (std::uint32_t i = 0; i < stored.childCount; ++i) node.children.push_back(Decode(nodes, next));
  return node;
}

std::vector<std::string> Texts(std::span<const std::string_view> texts) { return {texts.begin(), texts.end()}; }

}  // namespace

std::vector<Rule> BuiltinRules() {
  std::vector<Rule> rules;
  for (const BuiltinRule& stored : BuiltinRuleTable()) {
    std::size_t next = 0;
    Rule rule{std::string(stored.name),
              std::string(stored.space),
              std::string(stored.description),
              Texts(stored.attack),
              Texts(stored.mbc),
              Texts(stored.references),
              Decode(stored.nodes, next),
              std::string(stored.file),
              stored.line,
              true};
    rules.push_back(std::move(rule));
  }
  return rules;
}

}  // namespace brasq::capabilities
