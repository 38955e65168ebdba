/*
 * Writes one rule of a listing, either as lines of text escaped for a terminal or as one JSON
 * line; the rule file's path is converted from the system's bytes to UTF-8 in both forms.
 */
#include "record/rule_listing.h"

#include "platform/utf8.h"
#include "record/json_text.h"
#include "record/rule_ids.h"
#include "record/visible_text.h"

namespace brasq::record {

void AppendRuleText(std::string& out, const capabilities::Rule& rule) {
  out += VisibleUtf8(rule.name);
  out += " (";
  out += VisibleUtf8(rule.space);
  out += ") [";
  AppendRuleIds(out, rule);
  out += "]\n  file: ";
  // A rule file's path is the system's bytes.
  out += VisibleUtf8(Utf8FromBytes(rule.file));
  out += '\n';
  // In text, a rule without a description gets no description line, while the JSON line always has
  // the field, even as "".
  if (!rule.description.empty()) {
    out += "  description: ";
    out += VisibleUtf8(rule.description);
    out += '\n';
  }
}

void AppendRuleJsonl(std::string& out, const capabilities::Rule& rule) {
  out += "{\"rule\":";
  AppendJsonString(out, rule.name);
  out += ",\"namespace\":";
  AppendJsonString(out, rule.space);
  out += ',';
  AppendRuleIdsJson(out, rule);
  out += ",\"description\":";
  AppendJsonString(out, rule.description);
  out += ",\"file\":";
  AppendJsonString(out, Utf8FromBytes(rule.file));
  out += "}\n";
}

}  // namespace brasq::record
