#pragma once
// A capability rule as written: its description and one tree of nodes over the
// declares of an image. Built by the rule file reader or from the built-in
// table; RuleSet checks and compiles a list of them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brasq::capabilities {

enum class NodeKind : std::uint8_t {
  And,       // every child
  Or,        // any child
  Not,       // its one child is false
  AtLeast,   // "N or more": at least `atLeast` children
  Optional,  // always true; reports the children that are
  Api,       // a declared function: "[LIBRARY.]FUNCTION"
  Library,   // a declare from the library
  Match,     // the rule named fires
  Component, // an ActiveX component used: its file or ProgID
};

inline bool IsLeaf(NodeKind kind) { return kind >= NodeKind::Api; }

struct RuleNode {
  NodeKind kind = NodeKind::And;
  std::uint32_t atLeast = 0;  // AtLeast only
  // Api: "[LIBRARY.]FUNCTION" as written; Library: its name; Match: a rule's
  // name; Component: a file ("MSWINSCK.OCX") or ProgID ("MSWinsockLib.Winsock").
  std::string text;
  std::vector<RuleNode> children;
  int line = 0;  // of the node in its rule file, for messages

  friend bool operator==(const RuleNode&, const RuleNode&) = default;
};

struct Rule {
  std::string name;   // unique in a rule set
  std::string space;  // the namespace, such as "host-interaction/process/inject"
  std::string description;
  std::vector<std::string> attack;  // "Tactic::Technique [T1055]" entries
  std::vector<std::string> mbc;
  std::vector<std::string> references;
  RuleNode features;
  std::string file;  // where it was read, for messages: a path, or "rules/NAME.yml" for a built-in rule
  int line = 0;      // of its "rule:" key
  bool builtin = false;

  friend bool operator==(const Rule&, const Rule&) = default;
};

// A fault in a rule or a rule set, at a line of a rule file.
struct RuleError {
  std::string file;
  int line = 0;  // 0: the file as a whole
  std::string what;

  // "FILE:LINE: what is wrong", or "FILE: what is wrong" without a line.
  std::string Message() const;
};

// `text` in quotes for a message: its first kMostQuotedBytes bytes at most
// (cut where a UTF-8 character starts, "..." added), so that a fault in a
// long line does not repeat the line.
inline constexpr std::size_t kMostQuotedBytes = 80;
std::string Quoted(std::string_view text);

// The technique id of an ATT&CK entry, "T1055.012" of
// "Defense Evasion::Process Injection::Process Hollowing [T1055.012]"; empty
// when the entry is not of that form (Tactic::Technique [Tnnnn] or [Tnnnn.nnn]).
std::string_view AttackId(std::string_view entry);

}  // namespace brasq::capabilities
