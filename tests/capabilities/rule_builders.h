/*
 * Builds rule trees in code for the rule engine's tests and reads back what a matcher found. Leaf
 * helpers give a node with text and no children, and branch helpers give children and no text.
 * MakeRule wraps a tree in a Rule; Find and Declares then pick a fired rule's capability and its
 * rows out of Match's result.
 */
#pragma once
// Rules written in code, and the lookup of a rule that fired, for the tests of
// the rule engine.
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capabilities/capability.h"
#include "capabilities/rule.h"

namespace brasq::capabilities::testing {

// The braces follow RuleNode's member order: kind, the at-least count (0 here), text, children
// (none) and line.
inline RuleNode Leaf(NodeKind kind, std::string text, int line = 0) { return {kind, 0, std::move(text), {}, line}; }
inline RuleNode Api(std::string text, int line = 0) { return Leaf(NodeKind::Api, std::move(text), line); }
inline RuleNode Library(std::string text, int line = 0) { return Leaf(NodeKind::Library, std::move(text), line); }
inline RuleNode MatchRule(std::string name, int line = 0) { return Leaf(NodeKind::Match, std::move(name), line); }
inline RuleNode Component(std::string text, int line = 0) { return Leaf(NodeKind::Component, std::move(text), line); }

inline RuleNode Branch(NodeKind kind, std::vector<RuleNode> children, int line = 0, std::uint32_t atLeast = 0) {
  return {kind, atLeast, {}, std::move(children), line};
}
inline RuleNode And(std::vector<RuleNode> children, int line = 0) {
  return Branch(NodeKind::And, std::move(children), line);
}
inline RuleNode Or(std::vector<RuleNode> children, int line = 0) {
  return Branch(NodeKind::Or, std::move(children), line);
}
inline RuleNode Not(RuleNode child, int line = 0) { return Branch(NodeKind::Not, {std::move(child)}, line); }
inline RuleNode Optional(std::vector<RuleNode> children, int line = 0) {
  return Branch(NodeKind::Optional, std::move(children), line);
}
// `count` goes into the node's at-least field; every other helper leaves that field 0.
inline RuleNode AtLeast(std::uint32_t count, std::vector<RuleNode> children, int line = 0) {
  return Branch(NodeKind::AtLeast, std::move(children), line, count);
}

// Each rule made carries one att&ck entry. Its other fields, the built-in flag among them, keep
// their defaults unless a test sets them.
inline Rule MakeRule(std::string name, RuleNode features, std::string space = "test", std::string file = "test.yml",
                     int line = 1) {
  Rule rule;
  rule.name = std::move(name);
  rule.space = std::move(space);
  rule.attack = {"Execution::Native API [T1106]"};
  rule.features = std::move(features);
  rule.file = std::move(file);
  rule.line = line;
  return rule;
}

// The capability of the rule named, among those found.
inline const Capability* Find(std::span<const Capability> found, std::string_view rule) {
  // The first capability whose rule has exactly that name is returned. The pointer points into
  // `found`, so it is only good while that storage lives.
  for (const Capability& capability : found) {
    if (capability.rule->name == rule) return &capability;
  }
  return nullptr;
}

// The declares a capability reports.
inline std::vector<std::uint32_t> Declares(const Capability& capability) {
  // Rows are positions in the declares given to Match, so {0} means the first declare.
  return {capability.rows.begin(), capability.rows.end()};
}

}  // namespace brasq::capabilities::testing
