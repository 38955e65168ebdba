#include "capabilities/rule.h"

namespace brasq::capabilities {
namespace {

bool AllDigits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string RuleError::Message() const {
  std::string message = file;
  if (line > 0) message += ":" + std::to_string(line);
  return message + ": " + what;
}

std::string Quoted(std::string_view text) {
  if (text.size() <= kMostQuotedBytes) return "'" + std::string(text) + "'";
  std::size_t cut = kMostQuotedBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "'" + std::string(text.substr(0, cut)) + "...'";
}

std::string_view AttackId(std::string_view entry) {
  // "TACTIC::TECHNIQUE [T1234]" or "... [T1234.123]": a tactic, a technique
  // (perhaps "Technique::Sub-technique") and the id last.
  const std::size_t separator = entry.find("::");
  if (separator == 0 || separator == std::string_view::npos || !entry.ends_with(']')) return {};
  const std::size_t open = entry.rfind(" [");
  if (open == std::string_view::npos || open < separator + 3) return {};
  const std::string_view id = entry.substr(open + 2, entry.size() - open - 3);
  if (id.size() != 5 && id.size() != 9) return {};
  if (id[0] != 'T' || !AllDigits(id.substr(1, 4))) return {};
  if (id.size() == 9 && (id[5] != '.' || !AllDigits(id.substr(6)))) return {};
  return id;
}

}  // namespace brasq::capabilities
