/*
 * Turns rules held in the table's form (views and spans) into rules that own their texts. RuleOf
 * copies each text, rebuilds the node tree from its preorder list through the recursive Decode,
 * which shares one cursor, and pairs example names into declares. BuiltinRules does this for every
 * entry of the generated table and marks each one built in.
 */
#include "capabilities/builtin_rules.h"

#include <string>

namespace brasq::capabilities {
namespace {

// The node at `next` with its children, leaving `next` after them.
RuleNode Decode(std::span<const BuiltinNode> nodes, std::size_t& next) {
  const BuiltinNode& stored = nodes[next++];
  RuleNode node{stored.kind, stored.atLeast, std::string(stored.text), {}, stored.line};
  node.children.reserve(stored.childCount);
  // Each child's Decode moves `next` past its whole subtree, so the next child starts at the right
  // node.
  for (std::uint32_t i = 0; i < stored.childCount; ++i) node.children.push_back(Decode(nodes, next));
  return node;
}

std::vector<std::string> Texts(std::span<const std::string_view> texts) { return {texts.begin(), texts.end()}; }

std::vector<RuleExample> Examples(std::span<const BuiltinExample> stored) {
  std::vector<RuleExample> examples;
  for (const BuiltinExample& example : stored) {
    RuleExample& added = examples.emplace_back(RuleExample{example.fires, {}, example.line});
    // Names alternate function, then library: four names give two declares. An odd last name is
    // left out.
    for (std::size_t i = 0; i + 1 < example.names.size(); i += 2) {
      added.declares.push_back({std::string(example.names[i]), std::string(example.names[i + 1])});
    }
  }
  return examples;
}

}  // namespace

Rule RuleOf(const BuiltinRule& stored, bool builtin) {
  // Decoding starts at node 0 and reads the single tree rooted there.
  std::size_t next = 0;
  return Rule{std::string(stored.name),
              std::string(stored.space),
              std::string(stored.description),
              Texts(stored.attack),
              Texts(stored.mbc),
              Texts(stored.references),
              Decode(stored.nodes, next),
              Examples(stored.examples),
              std::string(stored.file),
              stored.line,
              builtin,
              std::nullopt};
}

std::vector<Rule> BuiltinRules() {
  std::vector<Rule> rules;
  for (const BuiltinRule& stored : BuiltinRuleTable()) rules.push_back(RuleOf(stored, true));
  return rules;
}

}  // namespace brasq::capabilities
