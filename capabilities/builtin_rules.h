#pragma once
// The built-in rules: rules/*.yml, turned into a table at build time
// (make_builtin_table.py), so that every build has them, with or without a
// YAML library. Each rule's file is "rules/NAME.yml". A compiled rule file
// (compiled_rules.h) holds rules in the same form.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "capabilities/rule.h"

namespace brasq::capabilities {

// One node of a built-in rule's tree, the tree listed in preorder: a node's
// children follow it, each with its own children.
struct BuiltinNode {
  NodeKind kind = NodeKind::And;
  std::uint32_t atLeast = 0;
  std::uint32_t childCount = 0;
  std::string_view text;
  int line = 0;
};

// An example of a built-in rule: its declares as function and library names
// one after the other.
struct BuiltinExample {
  bool fires = true;
  int line = 0;
  std::span<const std::string_view> names;
};

struct BuiltinRule {
  std::string_view file;
  int line = 0;
  std::string_view name;
  std::string_view space;
  std::string_view description;
  std::span<const std::string_view> attack;
  std::span<const std::string_view> mbc;
  std::span<const std::string_view> references;
  std::span<const BuiltinNode> nodes;
  std::span<const BuiltinExample> examples;
};

// The generated table, in file name order.
std::span<const BuiltinRule> BuiltinRuleTable();

// The table as rules.
std::vector<Rule> BuiltinRules();

// One rule of the table's form as a rule (a compiled rule file is read into
// this form too): `builtin` marks a rule of the program's own table. Its
// nodes are a tree in preorder, at most kMaxRuleDepth deep.
Rule RuleOf(const BuiltinRule& stored, bool builtin);

}  // namespace brasq::capabilities
