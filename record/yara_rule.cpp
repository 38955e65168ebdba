#include "record/yara_rule.h"

#include <unordered_set>
#include <vector>

#include "platform/hex_digits.h"

namespace brasq::record {
namespace {

constexpr std::string_view kAddedExtension = ".dll";

// The bytes to look for of a library as shown: without the ".dll" that the
// loader appends to a stored name holding no ".".
std::string_view StoredLibrary(std::string_view shown) {
  if (!shown.ends_with(kAddedExtension)) return shown;
  const std::string_view stem = shown.substr(0, shown.size() - kAddedExtension.size());
  return stem.find('.') == std::string_view::npos ? stem : shown;
}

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
  std::vector<std::string_view> strings;
  std::unordered_set<std::string_view> seen;
  const auto add = [&](std::string_view name) {
    name = name.substr(0, kMostStringBytes);
    if (!name.empty() && strings.size() < kMostRuleStrings && seen.insert(name).second) strings.push_back(name);
  };
  for (const Declare& declare : declares) {
    // A declare by ordinal stores no function name: its "#N" is not in the image.
    if (declare.ordinal == 0) add(declare.function);
    add(StoredLibrary(declare.library));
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
    rule += " ascii\n";
  }
  rule += "    condition:\n        uint16(0) == 0x5A4D and " + std::to_string(strings.size() / 2 + 1) + " of them\n}\n";
  return rule;
}

}  // namespace brasq::record
