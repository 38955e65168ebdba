#include "capabilities/catalog_ids.h"

namespace brasq::capabilities {
namespace {

bool AllDigits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "NAME::NAME[::NAME] [ID]" split into its two or three names and its id, or
// nothing when it is not of that form. The last name may itself hold "::".
struct Parts {
  std::string_view first;
  std::string_view second;
  std::string_view third;
  std::string_view id;
};

std::optional<Parts> Split(std::string_view entry) {
  constexpr std::string_view kSeparator = "::";
  if (!entry.ends_with(']')) return std::nullopt;
  const std::size_t open = entry.rfind(" [");
  if (open == std::string_view::npos) return std::nullopt;
  const std::string_view names = entry.substr(0, open);
  const std::size_t first = names.find(kSeparator);
  if (first == 0 || first == std::string_view::npos || first + kSeparator.size() == names.size()) return std::nullopt;
  Parts parts{names.substr(0, first),
              names.substr(first + kSeparator.size()),
              {},
              entry.substr(open + 2, entry.size() - open - 3)};
  const std::size_t second = parts.second.find(kSeparator);
  if (second != std::string_view::npos) {
    parts.third = parts.second.substr(second + kSeparator.size());
    parts.second = parts.second.substr(0, second);
    if (parts.second.empty() || parts.third.empty()) return std::nullopt;
  }
  return parts;
}

// T1234 or T1234.123.
bool IsAttackId(std::string_view id) {
  if (id.size() != 5 && id.size() != 9) return false;
  if (id[0] != 'T' || !AllDigits(id.substr(1, 4))) return false;
  return id.size() == 5 || (id[5] == '.' && AllDigits(id.substr(6)));
}

// A behavior (B), micro-behavior (C), enhanced ATT&CK technique (E) or
// formerly ATT&CK behavior (F): a letter and four digits, then perhaps a
// method, ".123" or ".m12".
bool IsMbcId(std::string_view id) {
  if (id.size() != 5 && id.size() != 9) return false;
  const std::string_view kinds = "BCEF";
  if (kinds.find(id[0]) == std::string_view::npos || !AllDigits(id.substr(1, 4))) return false;
  if (id.size() == 5) return true;
  if (id[5] != '.') return false;
  return AllDigits(id.substr(6)) || (id[6] == 'm' && AllDigits(id.substr(7)));
}

}  // namespace

std::optional<AttackEntry> ReadAttackEntry(std::string_view entry) {
  const auto parts = Split(entry);
  if (!parts || !IsAttackId(parts->id)) return std::nullopt;
  return AttackEntry{parts->first, parts->second, parts->third, parts->id};
}

std::optional<MbcEntry> ReadMbcEntry(std::string_view entry) {
  const auto parts = Split(entry);
  if (!parts || !IsMbcId(parts->id)) return std::nullopt;
  return MbcEntry{parts->first, parts->second, parts->third, parts->id};
}

std::string_view AttackId(std::string_view entry) {
  const auto read = ReadAttackEntry(entry);
  return read ? read->id : std::string_view();
}

std::string_view MbcId(std::string_view entry) {
  const auto read = ReadMbcEntry(entry);
  return read ? read->id : std::string_view();
}

}  // namespace brasq::capabilities
