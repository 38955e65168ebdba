#include "record/yara_rule.h"

#include <unordered_set>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/hex_digits.h"
#include "scan/declare_hash.h"

namespace brasq::record {
namespace {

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

}  // namespace

std::optional<std::string> YaraRule(std::string_view declareHash, std::span<const Declare> declares) {
  // Lowered, each once: every image of this declare hash holds the same
  // names in another case at most, so each string (matched ignoring case)
  // stands in all of them.
  std::vector<std::string> strings;
  std::unordered_set<std::string> seen;
  const auto add = [&](std::string_view name) {
    if (strings.size() >= kMostRuleStrings) return;
    std::string lowered(name.substr(0, kMostStringBytes));
    LowerInPlace(lowered.data(), lowered.size());
    if (!lowered.empty() && seen.insert(lowered).second) strings.push_back(std::move(lowered));
  };
  for (const Declare& declare : declares) {
    // A declare by ordinal stores no function name: its "#N" is not in the image.
    if (declare.ordinal == 0) add(declare.function);
    add(scan::HashedLibrary(declare.library));
  }
  if (strings.empty()) return std::nullopt;

  std::string rule = "rule vb6_declares_";
  rule += declareHash;
  rule += "\n{\n    meta:\n        declhash = \"";
  rule += declareHash;
  rule += "\"\n    strings:\n";
  for (std::size_t i = 0; i < strings.size(); ++i) {
    rule += "        $n" + std::to_string(i) + " = ";
    AppendYaraString(rule, strings[i]);
    rule += " ascii nocase\n";
  }
  rule += "    condition:\n        uint16(0) == 0x5A4D and " + std::to_string(strings.size() / 2 + 1) + " of them\n}\n";
  return rule;
}

}  // namespace brasq::record
