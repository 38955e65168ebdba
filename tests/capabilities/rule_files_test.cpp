/*
 * Checks reading rule files from disk: each test writes YAML rule files into its own fixture
 * folder and then reads them with ReadRuleFiles or LoadRuleSet. NamedRuleText writes the rule
 * text, RuleFilesTest::Write lays the files out under the folder, and LoadError turns a load into
 * its message, or an empty one when the load works. The tests cover the order of the rules read,
 * adding file rules to the built-in ones, leaving out rules whose features cannot be evaluated,
 * and the message for each kind of fault, given with its path and line.
 */
#include "capabilities/rule_files.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "capabilities/matcher.h"
#include "tests/capabilities/rule_builders.h"
#include "tests/fixtures/fixture_folder.h"

namespace brasq::capabilities {
namespace {

namespace fs = std::filesystem;

// A rule file named `name`, its features an "or" (line 7) of an api leaf
// (line 8) and a "match:" of each of `matched` (from line 9).
std::string NamedRuleText(std::string_view name, std::vector<std::string> matched = {}) {
  std::string text = "rule:\n  meta:\n    name: " + std::string(name) +
                     "\n    att&ck:\n      - Execution::Native API [T1106]\n  features:\n    - or:\n      - api: X\n";
  for (const std::string& rule : matched) text += "      - match: " + rule + "\n";
  return text;
}

class RuleFilesTest : public ::testing::Test {
 protected:
  // Parent folders are made first so nested names like "folder/a/c.yml" can be written. Binary
  // mode writes the text's bytes with no newline translation. The stream is a temporary, so it is
  // closed at the end of the statement, before the path is returned and read.
  fs::path Write(const fs::path& name, std::string_view text) const {
    const fs::path path = folder_.Path() / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  fs::path Path(const fs::path& name) const { return folder_.Path() / name; }

  // The message loading `paths` gives; empty when they load.
  static std::string LoadError(std::vector<fs::path> paths, bool builtin = true) {
    std::vector<PathText> texts;
    for (const fs::path& path : paths) texts.push_back(path.native());
    auto loaded = LoadRuleSet(texts, builtin);
    const RuleError* error = std::get_if<RuleError>(&loaded);
    return error != nullptr ? error->Message() : "";
  }

  const fixtures::FixtureFolder folder_{"brasq-rule-files"};
};

// The folder is given before the single file, so its rules come first. Inside the folder, names
// are taken in order, and the subfolder "a" comes before "b.yml", so c precedes b. notes.txt is
// passed over because it is not a *.yml file.
TEST_F(RuleFilesTest, ReadsFilesAndFoldersInPathOrder) {
  const fs::path single = Write("single.yml", NamedRuleText("single"));
  Write("folder/b.yml", NamedRuleText("b"));
  Write("folder/a/c.yml", NamedRuleText("c"));
  Write("folder/notes.txt", "not a rule");
  const std::vector<PathText> paths = {Path("folder").native(), single.native()};
  auto read = ReadRuleFiles(paths);
  ASSERT_TRUE(std::holds_alternative<std::vector<Rule>>(read)) << std::get<RuleError>(read).Message();
  std::vector<std::string> names;
  std::vector<std::string> files;
  for (const Rule& rule : std::get<std::vector<Rule>>(read)) {
    names.push_back(rule.name);
    files.push_back(rule.file);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"c", "b", "single"}));
  EXPECT_EQ(files, (std::vector<std::string>{Path("folder/a/c.yml").string(), Path("folder/b.yml").string(),
                                             single.string()}));
}

// The file's rule is an "or" of api X and a match of the built-in "check for a debugger". Only
// that match can fire it on an IsDebuggerPresent declare, so finding "more" with row 0 shows the
// built-in rule was loaded and matched.
TEST_F(RuleFilesTest, AddsFileRulesToTheBuiltinOnes) {
  const fs::path file = Write("more.yml", NamedRuleText("more", {"check for a debugger"}));
  const std::vector<PathText> paths = {file.native()};
  auto loaded = LoadRuleSet(paths, true);
  ASSERT_TRUE(std::holds_alternative<RuleSet>(loaded)) << std::get<RuleError>(loaded).Message();
  const RuleSet& rules = std::get<RuleSet>(loaded);
  EXPECT_EQ(rules.Rules().size(), BuiltinRuleSet().Rules().size() + 1);

  const std::string function = "IsDebuggerPresent";
  const std::string library = "kernel32.dll";
  const Declare declares[] = {{function, library}};
  Matcher matcher(rules);
  const Capability* more = testing::Find(matcher.Match(declares), "more");
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(testing::Declares(*more), (std::vector<std::uint32_t>{0}));
}

// A rule with a feature a declare table cannot show is left out whole, and so
// is every rule that matches it, each with a warning; strictly, the first is
// the fault of the set.
TEST_F(RuleFilesTest, LeavesOutRulesWithFeaturesItCannotEvaluateAndThoseMatchingThem) {
  const std::string foreign =
      "rule:\n  meta:\n    name: foreign\n    att&ck:\n      - Execution::Native API [T1106]\n"
      "  features:\n    - and:\n      - api: X\n      - string: cmd.exe\n";
  const fs::path a = Write("a.yml", foreign);
  const fs::path b = Write("b.yml", NamedRuleText("matches foreign", {"foreign"}));
  const fs::path c = Write("c.yml", NamedRuleText("matches that", {"matches foreign"}));
  const fs::path d = Write("d.yml", NamedRuleText("kept"));
  // The paths are given in the reverse of the chain: d, then c, then b, then a. The expected
  // warnings still run a, b, c, from the rule first skipped to those that match it.
  const std::vector<PathText> paths = {d.native(), c.native(), b.native(), a.native()};
  std::vector<RuleError> skipped;
  // Built-in rules are off and strict is off, so rules that cannot be evaluated are left out, and
  // each one left out is added to `skipped` as a warning.
  auto loaded = LoadRuleSet(paths, false, false, &skipped);
  ASSERT_TRUE(std::holds_alternative<RuleSet>(loaded)) << std::get<RuleError>(loaded).Message();
  ASSERT_EQ(std::get<RuleSet>(loaded).Rules().size(), 1u);
  EXPECT_EQ(std::get<RuleSet>(loaded).Rules()[0].name, "kept");
  std::vector<std::string> messages;
  for (const RuleError& warning : skipped) messages.push_back(warning.Message());
  // Each message's path is the folder, a forward slash, and the file name.
  const std::string p = folder_.Path().string() + "/";
  EXPECT_EQ(messages,
            (std::vector<std::string>{
                p + "a.yml:9: rule 'foreign' is skipped: it uses 'string', a feature this tool cannot evaluate",
                p + "b.yml:1: rule 'matches foreign' is skipped: it matches 'foreign', which is skipped",
                p + "c.yml:1: rule 'matches that' is skipped: it matches 'matches foreign', which is skipped"}));

  // With strict on, the first rule that cannot be evaluated refuses the whole set. Its message has
  // no "is skipped", and nothing is said of the rules that match it.
  auto strict = LoadRuleSet(paths, false, true, &skipped);
  ASSERT_TRUE(std::holds_alternative<RuleError>(strict));
  EXPECT_EQ(std::get<RuleError>(strict).Message(),
            p + "a.yml:9: rule 'foreign' uses 'string', a feature this tool cannot evaluate");
}

TEST_F(RuleFilesTest, SaysWhereTheRulesAreWrong) {
  const fs::path a = Write("a.yml", NamedRuleText("a", {"b"}));
  const fs::path b = Write("b.yml", NamedRuleText("b", {"a"}));
  const fs::path againA = Write("again/a.yml", NamedRuleText("a"));
  const fs::path unknown = Write("unknown.yml", NamedRuleText("unknown", {"nothing"}));
  const fs::path builtinName = Write("builtin.yml", NamedRuleText("check for a debugger"));
  const fs::path builtinCased = Write("builtin-cased.yml", NamedRuleText("Check For A Debugger"));
  const fs::path casedA = Write("cased/a.yml", NamedRuleText("A"));
  const fs::path composed = Write("composed.yml", NamedRuleText("caf\xC3\xA9"));
  const fs::path decomposed = Write("decomposed.yml", NamedRuleText("Cafe\xCC\x81"));
  const fs::path matchesBuiltin = Write("matches.yml", NamedRuleText("matches", {"check for a debugger"}));
  const fs::path tooMany =
      Write("too-many.yml",
            "rule:\n  meta:\n    name: too many\n    mbc:\n      - Process::Terminate Process [C0018]\n"
            "  features:\n"
            "    - and:\n      - api: X\n      - 3 or more:\n        - api: Y\n        - api: Z\n");
  const fs::path broken = Write("broken.yml", "rule:\n  meta: {name: x\n");
  Write("empty/notes.txt", "");

  const std::string p = folder_.Path().string() + "/";
  // Two rules that match each other form a cycle. It is reported at the match line of a.yml and
  // traced back to 'a'.
  EXPECT_EQ(LoadError({a, b}), p + "a.yml:9: match: 'a' -> 'b' -> 'a' is a cycle");
  // again/a.yml is given first, so the second "a", in a.yml, is the one refused, and the message
  // points back to the first.
  EXPECT_EQ(LoadError({againA, a}),
            p + "a.yml:1: rule name 'a' is already the name of the rule at " + p + "again/a.yml:1");
  EXPECT_EQ(LoadError({unknown}), p + "unknown.yml:9: match: no rule is named 'nothing'");
  EXPECT_EQ(LoadError({builtinName}),
            p + "builtin.yml:1: rule name 'check for a debugger' is already the name of a built-in rule");
  // With built-ins off, the same name has nothing to clash with and the file loads.
  EXPECT_EQ(LoadError({builtinName}, false), "");
  // Names that differ in ASCII case or Unicode composition alone look alike in records: one name.
  EXPECT_EQ(LoadError({builtinCased}), p + "builtin-cased.yml:1: rule name 'Check For A Debugger' is already the name "
                                           "of a built-in rule ('check for a debugger', differing in case or Unicode "
                                           "composition alone)");
  EXPECT_EQ(LoadError({againA, casedA}), p + "cased/a.yml:1: rule name 'A' is already the name of the rule at " + p +
                                             "again/a.yml:1 ('a', differing in case or Unicode composition alone)");
  EXPECT_EQ(LoadError({composed, decomposed}),
            p + "decomposed.yml:1: rule name 'Cafe\xCC\x81' is already the name of the rule at " + p +
                "composed.yml:1 ('caf\xC3\xA9', differing in case or Unicode composition alone)");
  // A match of a built-in name resolves only when built-in rules are loaded; without them the same
  // file fails at its match line.
  EXPECT_EQ(LoadError({matchesBuiltin}), "");
  EXPECT_EQ(LoadError({matchesBuiltin}, false), p + "matches.yml:9: match: no rule is named 'check for a debugger'");
  EXPECT_EQ(LoadError({tooMany}), p + "too-many.yml:9: '3 or more' has only 2 nodes");
  EXPECT_EQ(LoadError({broken}), p + "broken.yml:3: YAML: end of map flow not found");
  EXPECT_EQ(LoadError({Path("none.yml")}), p + "none.yml: cannot open the file: no such file or folder");
  EXPECT_EQ(LoadError({Path("empty")}), p + "empty: the folder holds no rule file (*.yml)");
  // The first fault ends the reading: a good file after a bad one changes nothing.
  EXPECT_EQ(LoadError({Path("none.yml"), a, b}), p + "none.yml: cannot open the file: no such file or folder");
}

#ifndef _WIN32
// A *.yml entry of a folder that is no file to read is refused as when given
// itself, not passed over with its rules missing.
TEST_F(RuleFilesTest, AFolderEntryThatIsNoFileIsRefusedAsWhenGivenItself) {
  // Each case makes an entry that is no readable file at sub/b.yml, beside good files, in a folder
  // of its own (odd0, odd1, ...). The error for loading that entry alone must begin with its path,
  // and loading the whole folder must give that same message.
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
      {"a link to a device", [](const fs::path& path) { fs::create_symlink("/dev/null", path); }},
      {"a dangling link", [](const fs::path& path) { fs::create_symlink("nowhere.yml", path); }},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = Path("odd" + std::to_string(made++));
    // `made` has already been incremented here, so the rule names are a1, c1, a2, c2 and so on,
    // while the folders start at odd0.
    Write(folder / "a.yml", NamedRuleText("a" + std::to_string(made)));
    Write(folder / "sub/c.yml", NamedRuleText("c" + std::to_string(made)));
    const fs::path odd = folder / "sub/b.yml";
    c.make(odd);
    const std::string direct = LoadError({odd});
    EXPECT_NE(direct, "");
    EXPECT_TRUE(direct.starts_with(odd.string() + ": ")) << direct;
    EXPECT_EQ(LoadError({folder}), direct);
  }
}
#endif

}  // namespace
}  // namespace brasq::capabilities
