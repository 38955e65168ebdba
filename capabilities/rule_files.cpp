#include "capabilities/rule_files.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <system_error>

#include "analysis/image_reader.h"
#include "capabilities/builtin_rules.h"
#include "capabilities/compiled_rules.h"
#include "capabilities/rule_reader.h"
#include "platform/path_utf8.h"
#include "platform/system_file.h"

namespace brasq::capabilities {
namespace {

namespace fs = std::filesystem;

// A path as messages and rules name it: its own bytes on POSIX (which the
// Python module gives back as the path given), UTF-8 on Windows.
std::string NameOf(const fs::path& path) {
#ifdef _WIN32
  return PathToUtf8(path.native());
#else
  return path.native();
#endif
}

// The bytes of the file at `path`, or why there are none: a compiled rule
// file (told by its first bytes) up to kMaxCompiledRuleFileBytes, any other
// up to kMaxRuleFileBytes.
std::variant<std::string, RuleError> ReadBytes(const fs::path& path) {
  const std::string name = NameOf(path);
  SystemFile file;
  const OpenStatus status = file.Open(path.native(), false);
  if (!status.Opened()) return RuleError{name, 0, ReasonOfOpenFailure(status).detail};
  const auto readInto = [&file](std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const auto buffer = std::span(reinterpret_cast<std::uint8_t*>(bytes.data()) + done, bytes.size() - done);
      const std::int64_t got = file.ReadAt(done, buffer);
      if (got < 0) return false;
      if (got == 0) break;  // cut short while read
      done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return true;
  };
  std::string magic(std::min<std::uint64_t>(file.Size(), kCompiledRulesMagic.size()), '\0');
  if (!readInto(magic)) return RuleError{name, 0, "cannot read the file"};
  const bool compiled = IsCompiledRules(magic);
  if (compiled && file.Size() > kMaxCompiledRuleFileBytes) {
    return RuleError{name, 0, "is larger than " + std::to_string(kMaxCompiledRuleFileBytes >> 20) + " MiB"};
  }
  if (!compiled && file.Size() > kMaxRuleFileBytes) {
    return RuleError{name, 0, "is larger than " + std::to_string(kMaxRuleFileBytes >> 10) + " KiB"};
  }
  std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
  if (!readInto(bytes)) return RuleError{name, 0, "cannot read the file"};
  return bytes;
}

// The *.yml entries under `folder` and its subfolders, in path order. Each
// folder is listed on its own, so that one that cannot be listed is named;
// an entry that is no folder is taken whatever it is, so that a FIFO, a
// device or a dangling link is refused as when given directly, not passed
// over. Links to folders are not followed, which keeps the walk finite.
std::variant<std::vector<fs::path>, RuleError> RuleFilesIn(const fs::path& top) {
  std::vector<fs::path> files;
  std::vector<fs::path> folders = {top};
  while (!folders.empty()) {
    const fs::path folder = std::move(folders.back());
    folders.pop_back();
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
      const fs::directory_entry& entry = *entries;
      std::error_code typeError;
      if (entry.is_directory(typeError) && !entry.is_symlink(typeError)) {
        folders.push_back(entry.path());
      } else if (entry.path().extension() == ".yml" && !entry.is_directory(typeError)) {
        files.push_back(entry.path());
      }
    }
    if (error) return RuleError{NameOf(folder), 0, "cannot list the folder: " + error.message()};
  }
  if (files.empty()) return RuleError{NameOf(top), 0, "the folder holds no rule file (*.yml)"};
  std::sort(files.begin(), files.end());
  return files;
}

// The rule of a rule file, or the rules of a compiled one, added to `rules`.
// A compiled file that holds built-in rules cannot be read beside them
// (`builtinBeside`): each of its rules would take a built-in rule's name.
std::optional<RuleError> AddRules(const fs::path& path, bool builtinBeside, std::vector<Rule>& rules) {
  auto read = ReadBytes(path);
  if (auto* error = std::get_if<RuleError>(&read)) return std::move(*error);
  const std::string& bytes = std::get<std::string>(read);
  if (IsCompiledRules(bytes)) {
    auto compiled = ReadCompiledRules(bytes, NameOf(path));
    if (auto* error = std::get_if<RuleError>(&compiled)) return std::move(*error);
    auto& added = std::get<std::vector<Rule>>(compiled);
    if (builtinBeside && std::any_of(added.begin(), added.end(), [](const Rule& rule) { return rule.builtin; })) {
      return RuleError{NameOf(path), 0,
                       "holds the built-in rules (compiled with --with-builtin-rules), which are read beside it: "
                       "read it without them (--no-builtin-rules)"};
    }
    std::move(added.begin(), added.end(), std::back_inserter(rules));
    return std::nullopt;
  }
  auto rule = ReadRule(bytes, NameOf(path));
  if (auto* error = std::get_if<RuleError>(&rule)) return std::move(*error);
  rules.push_back(std::move(std::get<Rule>(rule)));
  return std::nullopt;
}

// Whether `node` names in "match:" a rule of `names`; its name if so.
const std::string* MatchedOf(const RuleNode& node, const std::set<std::string, std::less<>>& names) {
  if (node.kind == NodeKind::Match && names.contains(node.text)) return &node.text;
  for (const RuleNode& child : node.children) {
    if (const std::string* name = MatchedOf(child, names)) return name;
  }
  return nullptr;
}

// Takes out of `rules` each rule that uses a feature this tool cannot
// evaluate, then each rule that matches one taken out, until none is left:
// one warning each, in rule order within each round. Strictly, the first is
// said as a fault: "rule 'x' uses ...".
std::vector<RuleError> LeaveOutUnsupported(std::vector<Rule>& rules, bool strict) {
  std::vector<RuleError> warnings;
  std::set<std::string, std::less<>> leftOut;
  const auto skip = [&](const Rule& rule, int line, const std::string& why) {
    warnings.push_back({rule.file, line, "rule " + Quoted(rule.name) + (strict ? " " : " is skipped: it ") + why});
    leftOut.insert(rule.name);
    return true;
  };
  std::erase_if(rules, [&](const Rule& rule) {
    return rule.unsupported &&
           skip(rule, rule.unsupported->line,
                "uses " + Quoted(rule.unsupported->feature) + ", a feature this tool cannot evaluate");
  });
  for (std::size_t before = 0; before != leftOut.size();) {
    before = leftOut.size();
    const std::set<std::string, std::less<>> known = leftOut;
    std::erase_if(rules, [&](const Rule& rule) {
      const std::string* matched = MatchedOf(rule.features, known);
      return matched != nullptr && skip(rule, rule.line, "matches " + Quoted(*matched) + ", which is skipped");
    });
  }
  return warnings;
}

// The rules of `paths`, as ReadRuleFiles reads them, to be read beside the
// built-in rules or not.
std::variant<std::vector<Rule>, RuleError> ReadRules(std::span<const PathText> paths, bool builtinBeside) {
  std::vector<Rule> rules;
  for (const PathText& given : paths) {
    const fs::path path(given);
    std::error_code error;
    if (!fs::is_directory(path, error)) {
      if (auto fault = AddRules(path, builtinBeside, rules)) return std::move(*fault);
      continue;
    }
    auto files = RuleFilesIn(path);
    if (auto* fault = std::get_if<RuleError>(&files)) return std::move(*fault);
    for (const fs::path& file : std::get<std::vector<fs::path>>(files)) {
      if (auto fault = AddRules(file, builtinBeside, rules)) return std::move(*fault);
    }
  }
  return rules;
}

}  // namespace

std::variant<std::vector<Rule>, RuleError> ReadRuleFiles(std::span<const PathText> paths) {
  return ReadRules(paths, false);
}

std::variant<RuleSet, RuleError> LoadRuleSet(std::span<const PathText> paths, bool builtin, bool strict,
                                             std::vector<RuleError>* skipped) {
  auto read = ReadRules(paths, builtin);
  if (auto* error = std::get_if<RuleError>(&read)) return std::move(*error);
  std::vector<Rule> rules = builtin ? BuiltinRules() : std::vector<Rule>{};
  auto& fromFiles = std::get<std::vector<Rule>>(read);
  std::move(fromFiles.begin(), fromFiles.end(), std::back_inserter(rules));
  std::vector<RuleError> left = LeaveOutUnsupported(rules, strict);
  if (strict && !left.empty()) return std::move(left.front());
  if (skipped != nullptr) *skipped = std::move(left);
  return RuleSet::Compile(std::move(rules));
}

}  // namespace brasq::capabilities
