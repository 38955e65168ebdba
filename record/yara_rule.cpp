#include "record/yara_rule.h"

#include <cstdint>
#include <set>
#include <unordered_set>
#include <vector>

#include "capabilities/catalog_ids.h"
#include "capabilities/rule.h"
#include "platform/ascii_case.h"
#include "platform/digest.h"
#include "platform/hex_digits.h"
#include "record/visible_text.h"

namespace brasq::record {
namespace {

constexpr std::uint64_t kBillion = 1'000'000'000;
// Digits a count or a share's decimals may have: a count past the most names a
// rule holds is all of them, and a share finer than a billionth means nothing.
constexpr std::size_t kMostMinimumDigits = 9;

// `bytes` as the text of a YARA string: printable ASCII as it is, `"` and `\`
// escaped, every other byte as \xHH.
void AppendYaraString(std::string& out, std::string_view bytes) {
  out += '"';
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += HexDigit(byte >> 4);
      out += HexDigit(byte);
    }
  }
  out += '"';
}

bool IsAlphanumeric(char c) { return (c >= '0' && c <= '9') || (LowerAscii(c) >= 'a' && LowerAscii(c) <= 'z'); }

// A name the rule looks for: its first kMostStringBytes bytes as stored.
struct RuleString {
  std::string bytes;
  bool cut = false;  // longer than it: its end is not the name's

  std::string Modifiers() const {
    bool printable = true;
    for (const char c : bytes) printable = printable && c >= 0x20 && c < 0x7F;
    std::string modifiers = printable ? " ascii wide nocase" : " ascii nocase";
    // YARA takes a word's edge where the byte beside the match is no letter
    // or digit: a name's own edges must be letters or digits for that to
    // mean "not part of a longer name", and a name cut short has no end here.
    if (!cut && IsAlphanumeric(bytes.front()) && IsAlphanumeric(bytes.back())) modifiers += " fullword";
    return modifiers;
  }
};

// The names of a record's rule, each once however its case differs (YARA's
// nocase folds ASCII letters, as the declare hash does).
struct RuleNames {
  std::vector<RuleString> strings;
  std::size_t functions = 0;  // the first strings; the project's follow
  std::string projectKey;     // the project's strings lowered, one a line

  explicit RuleNames(const scan::Record& record) {
    std::unordered_set<std::string> seen;
    const auto add = [&](std::string_view name) {
      if (name.empty() || strings.size() >= kMostRuleStrings - kAnchorStrings) return false;
      RuleString string{std::string(name.substr(0, kMostStringBytes)), name.size() > kMostStringBytes};
      std::string lowered = string.bytes;
      LowerInPlace(lowered.data(), lowered.size());
      if (!seen.insert(lowered).second) return false;
      strings.push_back(std::move(string));
      return true;
    };
    for (const Declare& declare : record.result.declares) {
      // A declare by ordinal stores no function name: its "#N" is not in the image.
      if (declare.ordinal == 0) add(declare.function);
    }
    functions = strings.size();
    const ProjectFacts* project = record.beyond.project;
    if (!project) return;
    const auto addProject = [&](const std::optional<std::string>& name) {
      if (!name || !add(*name)) return;
      std::string lowered = strings.back().bytes;
      LowerInPlace(lowered.data(), lowered.size());
      projectKey += lowered + "\n";
    };
    addProject(project->name);
    if (project->objects) {
      for (const ProjectObject& object : *project->objects) addProject(object.name);
    }
  }

  bool MakeARule() const { return functions >= kFewestRuleFunctions; }
};

std::string NameOf(const scan::Record& record, const RuleNames& names) {
  if (!names.MakeARule()) return {};
  std::string name = "vb6_declares_" + std::string(record.declareHash.value_or(""));
  if (!names.projectKey.empty()) {
    Digest md5(DigestKind::Md5);
    md5.Update(names.projectKey);
    name += "_" + md5.Finish().Hex();
  }
  return name;
}

void AppendMeta(std::string& out, std::string_view key, std::string_view value) {
  out += "        ";
  out += key;
  out += " = ";
  AppendYaraString(out, value);
  out += '\n';
}

// The distinct ids, sorted, joined by ", ".
std::string JoinedIds(const std::set<std::string_view>& ids) {
  std::string joined;
  for (const std::string_view id : ids) {
    if (!joined.empty()) joined += ", ";
    joined += id;
  }
  return joined;
}

}  // namespace

std::size_t YaraMinimum::Of(std::size_t names) const {
  if (count > 0) return std::min(count, names);
  const std::uint64_t wanted = (static_cast<std::uint64_t>(names) * billionths + kBillion - 1) / kBillion;
  return std::max<std::size_t>(1, std::min<std::size_t>(names, static_cast<std::size_t>(wanted)));
}

std::optional<YaraMinimum> ReadYaraMinimum(std::string_view text) {
  const auto digits = [](std::string_view part) {
    if (part.empty() || part.size() > kMostMinimumDigits) return false;
    for (const char c : part) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  };
  const auto value = [](std::string_view part) {
    std::uint64_t read = 0;
    for (const char c : part) read = read * 10 + static_cast<std::uint64_t>(c - '0');
    return read;
  };
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos) {
    if (!digits(text) || value(text) == 0) return std::nullopt;
    return YaraMinimum{.count = static_cast<std::size_t>(value(text))};
  }
  const std::string_view whole = text.substr(0, point), decimals = text.substr(point + 1);
  if ((!whole.empty() && !digits(whole)) || !digits(decimals)) return std::nullopt;
  std::uint64_t billionths = value(decimals);
  for (std::size_t i = decimals.size(); i < kMostMinimumDigits; ++i) billionths *= 10;
  billionths += value(whole) * kBillion;
  if (billionths == 0 || billionths > kBillion) return std::nullopt;
  return YaraMinimum{.billionths = static_cast<std::uint32_t>(billionths)};
}

std::string YaraRuleName(const scan::Record& record) {
  if (!record.result.IsLoaded()) return {};
  return NameOf(record, RuleNames(record));
}

std::string YaraRule(const scan::Record& record, const YaraMinimum& minimum) {
  if (!record.result.IsLoaded()) return {};
  const RuleNames names(record);
  if (!names.MakeARule()) {
    return "// " + VisibleUtf8(record.path) + ": no rule: its declares name " + std::to_string(names.functions) +
           (names.functions == 1 ? " function" : " functions") + ", fewer than " +
           std::to_string(kFewestRuleFunctions) + " to hunt with\n";
  }

  std::string rule = "rule " + NameOf(record, names) + "\n{\n    meta:\n";
  AppendMeta(rule, "declhash", record.declareHash.value_or(""));
  AppendMeta(rule, "declset", record.declareSet.value_or(""));
  if (record.digests.read) {
    AppendMeta(rule, "md5", record.digests.read->md5);
    AppendMeta(rule, "sha1", record.digests.read->sha1);
    AppendMeta(rule, "sha256", record.digests.read->sha256);
  }
  if (record.capabilities.asked) {
    std::set<std::string_view> attack, mbc;
    for (const capabilities::Capability& fired : record.capabilities.found) {
      for (const std::string& entry : fired.rule->attack) attack.insert(capabilities::AttackId(entry));
      for (const std::string& entry : fired.rule->mbc) mbc.insert(capabilities::MbcId(entry));
    }
    attack.erase("");  // a rule set holds only well-formed entries
    mbc.erase("");
    AppendMeta(rule, "attack", JoinedIds(attack));
    AppendMeta(rule, "mbc", JoinedIds(mbc));
  }
  rule += "    strings:\n";
  for (std::size_t i = 0; i < names.strings.size(); ++i) {
    rule += "        $n" + std::to_string(i) + " = ";
    AppendYaraString(rule, names.strings[i].bytes);
    rule += names.strings[i].Modifiers() + "\n";
  }
  rule +=
      "        $vb5 = \"VB5!\"\n"
      "        $rt5 = \"msvbvm50.dll\" nocase\n"
      "        $rt6 = \"msvbvm60.dll\" nocase\n"
      "    condition:\n"
      "        uint16(0) == 0x5A4D and uint32(uint32(0x3C)) == 0x00004550 and $vb5 and any of ($rt*) and\n"
      // A program's entry code pushes the VB header's address: "VB5!" there,
      // not merely somewhere in the file, as in a program that only names it.
      "        (pe.is_dll() or\n"
      "         uint32(pe.rva_to_offset(uint32(pe.entry_point + 1) - pe.image_base)) == 0x21354256) and\n"
      "        ";
  const std::size_t wanted = minimum.Of(names.strings.size());
  rule += (wanted == names.strings.size() ? std::string("all") : std::to_string(wanted)) + " of ($n*)\n}\n";
  return rule;
}

}  // namespace brasq::record
