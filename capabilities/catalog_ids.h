#pragma once
// The entries a rule gives of the two catalogues it is filed under, read into
// their parts: ATT&CK ("Tactic::Technique[::Sub-technique] [T1234(.123)]") and
// the Malware Behavior Catalog ("Objective::Behavior[::Method] [B0001(.008)]").
// The parts are views into the entry read.
#include <optional>
#include <string_view>

namespace brasq::capabilities {

struct AttackEntry {
  std::string_view tactic;
  std::string_view technique;
  std::string_view subtechnique;  // empty for a technique's entry
  std::string_view id;            // "T1055" or "T1055.012"
};

struct MbcEntry {
  std::string_view objective;  // or micro-objective, such as "Process"
  std::string_view behavior;   // or micro-behavior
  std::string_view method;     // empty when the entry names no method
  std::string_view id;         // "B0001", "C0018", "B0001.008", "E1113.m01"
};

// The parts of a well-formed entry; nothing otherwise.
std::optional<AttackEntry> ReadAttackEntry(std::string_view entry);
std::optional<MbcEntry> ReadMbcEntry(std::string_view entry);

// The id of a well-formed ATT&CK entry, "T1055.012"; empty otherwise.
std::string_view AttackId(std::string_view entry);
// The id of a well-formed MBC entry, "B0001.008"; empty otherwise.
std::string_view MbcId(std::string_view entry);

}  // namespace brasq::capabilities
