/*
 * Writes a rule's catalogue entries in two forms: AppendRuleIds gives one line of ids, ATT&CK
 * first and then MBC, and AppendRuleIdsJson gives two JSON arrays of objects. Both append to the
 * caller's string without enclosing braces, so each caller places the result inside its own line
 * or object.
 */
#include "record/rule_ids.h"

#include <initializer_list>
#include <string_view>
#include <utility>

#include "capabilities/catalog_ids.h"
#include "record/json_text.h"

namespace brasq::record {
namespace {

// A JSON object of the named parts, in order.
void AppendObject(std::string& out, std::initializer_list<std::pair<std::string_view, std::string_view>> parts) {
  // Starting the separator as '{' lets the first pair open the object and each later pair add a
  // comma, with no flag of its own.
  char separator = '{';
  for (const auto& [key, value] : parts) {
    out += separator;
    separator = ',';
    out += '"';
    out += key;
    out += "\":";
    AppendJsonString(out, value);
  }
  out += '}';
}

}  // namespace

void AppendRuleIds(std::string& out, const capabilities::Rule& rule) {
  bool first = true;
  const auto append = [&](std::string_view id) {
    // An entry whose id reads empty is dropped before any comma, so no empty slot appears between
    // ids.
    if (id.empty()) return;  // a rule set holds only well-formed entries
    if (!first) out += ", ";
    out += id;
    first = false;
  };
  for (const std::string& entry : rule.attack) append(capabilities::AttackId(entry));
  for (const std::string& entry : rule.mbc) append(capabilities::MbcId(entry));
}

void AppendRuleIdsJson(std::string& out, const capabilities::Rule& rule) {
  out += "\"attack\":[";
  std::size_t written = 0;
  for (const std::string& entry : rule.attack) {
    const auto read = capabilities::ReadAttackEntry(entry);
    if (!read) continue;
    // written counts only the entries kept, not the loop's position, so a rejected first entry
    // leaves no leading comma.
    if (written++ > 0) out += ',';
    AppendObject(out, {{"tactic", read->tactic},
                       {"technique", read->technique},
                       {"subtechnique", read->subtechnique},
                       {"id", read->id}});
  }
  out += "],\"mbc\":[";
  written = 0;
  for (const std::string& entry : rule.mbc) {
    const auto read = capabilities::ReadMbcEntry(entry);
    if (!read) continue;
    if (written++ > 0) out += ',';
    AppendObject(
        out,
        {{"objective", read->objective}, {"behavior", read->behavior}, {"method", read->method}, {"id", read->id}});
  }
  out += ']';
}

}  // namespace brasq::record
