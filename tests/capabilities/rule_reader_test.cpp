/*
 * Tests ReadRule, which turns the text of one YAML rule file into either a Rule or a RuleError
 * whose message names the file and, where it is known, the line of the text. Most tests build a
 * rule text with FeaturesText and compare the result with a Rule made by the rule_builders
 * helpers, whose trailing number is the text line a node or rule starts on. The tests cover the
 * meta and feature keys, examples, keys carried by rules written for other tools, document
 * markers, and line endings. They also cover refusals with their exact messages, the bounds on
 * file size, nesting, node count and aliased text, and agreement with the compiled built-in rule
 * table.
 */
#include "capabilities/rule_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capabilities/builtin_rules.h"
#include "tests/capabilities/rule_builders.h"

namespace brasq::capabilities {
namespace {

using namespace testing;

// A rule file around `features`, which starts on line 6.
std::string FeaturesText(std::string_view features, std::string_view meta = "    name: x\n") {
  return "rule:\n  meta:\n" + std::string(meta) + "    att&ck:\n      - Execution::Native API [T1106]\n  features:\n" +
         std::string(features);
}

TEST(RuleReaderTest, ReadsEveryPartOfARule) {
  const std::string text =
      "rule:\n"
      "  meta:\n"
      "    name: inject code into another process\n"
      "    namespace: host-interaction/process/inject\n"
      "    description: one line, in plain words\n"
      "    att&ck:\n"
      "      - Defense Evasion::Process Injection [T1055]\n"
      "    mbc: []\n"
      "    references: [https://example.org/inject]\n"
      "    authors: [someone]\n"
      "  features:\n"
      "    - and:\n"
      "      - api: kernel32.VirtualAllocEx\n"
      "      - library: ntdll\n"
      "      - 2 or more:\n"
      "        - api: CreateRemoteThread\n"
      "        - match: another rule\n"
      "        - not:\n"
      "          - api: X\n"
      "      - optional:\n"
      "        - api: Y\n"
      "      - component: MSWINSCK.OCX\n";
  const auto read = ReadRule(text, "inject.yml");
  // The streamed std::get<RuleError> runs only when the assertion fails, so it is reached only
  // when read holds an error and cannot throw.
  ASSERT_TRUE(std::holds_alternative<Rule>(read)) << std::get<RuleError>(read).Message();

  // MakeRule takes name, features, namespace, file and line; each leaf and branch builder takes
  // its line last.
  Rule expected = MakeRule(
      "inject code into another process",
      And({Api("kernel32.VirtualAllocEx", 13), Library("ntdll", 14),
           AtLeast(2, {Api("CreateRemoteThread", 16), MatchRule("another rule", 17), Not(Api("X", 19), 18)}, 15),
           Optional({Api("Y", 21)}, 20), Component("MSWINSCK.OCX", 22)},
          12),
      "host-interaction/process/inject", "inject.yml", 1);
  // description, att&ck and references are set here because MakeRule takes none of them; mbc and
  // authors are not set on the expected rule.
  expected.description = "one line, in plain words";
  expected.attack = {"Defense Evasion::Process Injection [T1055]"};
  expected.references = {"https://example.org/inject"};
  EXPECT_EQ(std::get<Rule>(read), expected);
}

// Examples as declare sets, a line "FUNCTION LIBRARY" a declare (spaces or
// tabs between, blank lines passed over), firing ones first; the list of
// sample files other tools keep under the same key is passed over.
TEST(RuleReaderTest, ReadsExamplesAsDeclareSets) {
  const std::string meta =
      "    name: x\n"
      "    examples:\n"
      "      misses:\n"
      "        - CreateProcessA kernel32\n"
      "      fires:\n"
      "        - |\n"
      "          CreateProcessA kernel32.dll\n"
      "\n"
      "          \tWriteProcessMemory \t kernel32  \n"
      "        - Sleep kernel32\n";
  const auto read = ReadRule(FeaturesText("    - api: X\n", meta), "x.yml");
  ASSERT_TRUE(std::holds_alternative<Rule>(read)) << std::get<RuleError>(read).Message();
  // Fires come before misses though the file gives misses first. Tabs and padding around the two
  // words are dropped, and '.dll' in a library is kept as written.
  const std::vector<RuleExample> expected = {
      {true, {{"CreateProcessA", "kernel32.dll"}, {"WriteProcessMemory", "kernel32"}}, 8},
      {true, {{"Sleep", "kernel32"}}, 12},
      {false, {{"CreateProcessA", "kernel32"}}, 6},
  };
  EXPECT_EQ(std::get<Rule>(read).examples, expected);

  // examples given as a list of strings rather than a mapping of fires and misses is read without
  // error and yields no example.
  const auto samples = ReadRule(
      FeaturesText("    - api: X\n", "    name: x\n    examples:\n      - 9324d1a8ae37a36ae560c37448c9705a:0x401000\n"),
      "x.yml");
  ASSERT_TRUE(std::holds_alternative<Rule>(samples)) << std::get<RuleError>(samples).Message();
  EXPECT_TRUE(std::get<Rule>(samples).examples.empty());
}

// A rule written for code analysis: its meta keys that say nothing here and
// its features' descriptions are passed over; its first feature a declare
// table cannot show is kept, for the rule set to leave the rule out.
TEST(RuleReaderTest, ReadsRulesWrittenForOtherToolsAndNotesWhatTheyCannotUse) {
  const std::string meta =
      "    name: x\n"
      "    authors: [someone]\n"
      "    scopes:\n      static: function\n      dynamic: call\n"
      "    scope: function\n"
      "    lib: false\n"
      "    maec/analysis-conclusion: malicious\n"
      "    references: [https://example.org]\n"
      "    examples: [9324d1a8ae37a36ae560c37448c9705a:0x401000]\n";
  const std::string features =
      "    - and:\n"
      "      - description: what the pair does\n"
      "      - api: kernel32.VirtualAllocEx\n"
      "        description: beside its feature\n"
      "      - api: WriteProcessMemory\n";
  const auto read = ReadRule(FeaturesText(features, meta), "x.yml");
  ASSERT_TRUE(std::holds_alternative<Rule>(read)) << std::get<RuleError>(read).Message();
  // Both descriptions are dropped: the one standing as a child leaves 'and' with two children, and
  // the one beside 'api:' does not make a node of two keys.
  EXPECT_EQ(std::get<Rule>(read).features,
            And({Api("kernel32.VirtualAllocEx", 18), Api("WriteProcessMemory", 20)}, 16));
  // None of these meta keys or descriptions counts as unsupported.
  EXPECT_EQ(std::get<Rule>(read).unsupported, std::nullopt);

  const std::pair<const char*, Rule::Unsupported> cases[] = {
      {"    - or:\n      - api: X\n      - string: /cmd\\.exe/\n      - number: 0x10 = SIZE\n", {"string", 9}},
      {"    - and:\n      - api: X\n      - not:\n        - characteristic: loop\n", {"characteristic", 10}},
      {"    - basic block:\n      - api: X\n", {"basic block", 7}},
      {"    - or:\n      - count(api(Sleep)): 2 or more\n", {"count(api(Sleep))", 8}},
      {"    - or:\n      - operand[1].number: 4\n", {"operand[1].number", 8}},
  };
  for (const auto& [text, unsupported] : cases) {
    SCOPED_TRACE(text);
    const auto foreign = ReadRule(FeaturesText(text), "x.yml");
    ASSERT_TRUE(std::holds_alternative<Rule>(foreign)) << std::get<RuleError>(foreign).Message();
    EXPECT_EQ(std::get<Rule>(foreign).unsupported, unsupported);
  }
}

TEST(RuleReaderTest, ReadsAnOrdinalAsAFunctionName) {
  // A "#" inside a plain YAML scalar starts no comment: `comctl32.#413` is the
  // declare by ordinal, whole.
  const auto read = ReadRule(FeaturesText("    - api: comctl32.#413\n"), "ordinal.yml");
  ASSERT_TRUE(std::holds_alternative<Rule>(read)) << std::get<RuleError>(read).Message();
  EXPECT_EQ(std::get<Rule>(read).features, Api("comctl32.#413", 7));
}

TEST(RuleReaderTest, ReadsOneDocumentBetweenItsMarkers) {
  const std::string text = FeaturesText("    - api: X\n");
  // A '---' before the rule, a '...' after it, and a comment after '---' each leave a single
  // document; the name shows the rule was read.
  for (const std::string& marked : {"---\n" + text, "---\n" + text + "...\n", "--- # a comment\n" + text + "...\n"}) {
    SCOPED_TRACE(marked);
    const auto read = ReadRule(marked, "x.yml");
    ASSERT_TRUE(std::holds_alternative<Rule>(read)) << std::get<RuleError>(read).Message();
    EXPECT_EQ(std::get<Rule>(read).name, "x");
  }
}

// what labels the case in SCOPED_TRACE; message is the exact error text expected, and is left
// empty where the loop checks one fixed message.
struct ErrorCase {
  const char* what;
  std::string text;
  std::string message;
};

// `count` nested "and" nodes around an api leaf.
std::string NestedFeatures(int count) {
  std::string text;
  // Each level indents two spaces more than the one above. NestedFeatures(2) gives 'and' at 4
  // spaces, 'and' at 6, and the api at 8: count + 1 nodes in all.
  for (int level = 0; level < count; ++level) text += std::string(4 + 2 * level, ' ') + "- and:\n";
  return text + std::string(4 + 2 * count, ' ') + "- api: X\n";
}

// Each list holds the list before it `width` times, through aliases: a short
// text for a tree of `width` to the power of `levels` nodes.
std::string AliasBomb(int levels, int width) {
  // The first list, anchored l0, holds width api leaves; each later list, anchored by its level,
  // holds width 'and' nodes aliasing the list before. With levels 4 and width 12, the last list
  // alone stands for 12^4 = 20736 leaves, from under a kilobyte of text.
  std::string text = "    - and:\n      - and: &l0 [";
  for (int i = 0; i < width; ++i) text += "{api: X}, ";
  text += "]\n";
  for (int level = 1; level < levels; ++level) {
    text += "      - and: &l" + std::to_string(level) + " [";
    for (int i = 0; i < width; ++i) text += "{and: *l" + std::to_string(level - 1) + "}, ";
    text += "]\n";
  }
  return text;
}

// count copies of text, back to back.
std::string Repeated(std::string_view text, std::size_t count) {
  std::string repeated;
  for (std::size_t i = 0; i < count; ++i) repeated += text;
  return repeated;
}

// Raw bytes are checked before YAML parses them: a raw NUL, kept in the text by giving std::string
// the length 15, an escape byte inside a comment, a C1 control, and UTF-8 cut short are refused on
// the line they are on. Escapes written inside quotes are refused per key once they are unescaped.
TEST(RuleReaderTest, SaysWhereAFileIsWrong) {
  const ErrorCase cases[] = {
      {"a YAML syntax error", "rule:\n  meta:\n    name: [x\n", "x.yml:4: YAML: end of sequence flow not found"},
      {"a tab where YAML wants spaces", "rule:\n\tmeta: x\n", "x.yml:2: YAML: illegal map value"},
      {"an empty file", "", "x.yml: holds no rule"},
      {"a name that is not UTF-8", FeaturesText("    - api: X\n", "    name: caf\xe9\n"),
       "x.yml:3: holds bytes that are not UTF-8"},
      {"UTF-8 cut short at the end", FeaturesText("    - api: X\xc3"), "x.yml:7: holds bytes that are not UTF-8"},
      {"a stray comma, on which yaml-cpp's LoadAll never ends", ",", "x.yml: holds no rule"},
      {"two documents", FeaturesText("    - api: X\n") + "---\nrule: {}\n", "x.yml: holds more than one YAML document"},
      {"a second document after an end marker", FeaturesText("    - api: X\n") + "...\nrule: {}\n",
       "x.yml: holds more than one YAML document"},
      {"a list at the top", "- rule\n", "x.yml:1: a rule file is not a mapping"},
      {"another key at the top", "rule:\n  meta: {}\nnotes: x\n", "x.yml:3: a rule file holds 'rule:' alone"},
      {"no features", "rule:\n  meta:\n    name: x\n", "x.yml:1: rule has no 'features'"},
      {"an unknown key in rule", FeaturesText("    - api: X\n") + "  scopes: file\n",
       "x.yml:8: unknown key 'scopes' in 'rule' (it holds 'meta' and 'features')"},
      {"no name", FeaturesText("    - api: X\n", "    namespace: a/b\n"), "x.yml:3: rule has no name"},
      {"a name that is a list", FeaturesText("    - api: X\n", "    name: [a, b]\n"), "x.yml:3: 'name' is not text"},
      {"a name given twice", FeaturesText("    - api: X\n", "    name: a\n    name: b\n"),
       "x.yml:4: 'name' is given twice"},
      {"an unknown meta key", FeaturesText("    - api: X\n", "    name: x\n    owner: me\n"),
       "x.yml:4: unknown meta key 'owner'"},
      {"att&ck that is no list", FeaturesText("    - api: X\n", "    name: x\n    mbc: text\n"),
       "x.yml:4: 'mbc' is not a list"},
      {"an unknown key in examples", FeaturesText("    - api: X\n", "    name: x\n    examples:\n      fire: [a b]\n"),
       "x.yml:5: unknown key 'fire' in 'examples' (it holds 'fires' and 'misses')"},
      {"examples that are no list", FeaturesText("    - api: X\n", "    name: x\n    examples:\n      misses: a b\n"),
       "x.yml:5: 'misses' is not a list"},
      {"an example line without a library",
       FeaturesText("    - api: X\n",
                    "    name: x\n    examples:\n      fires:\n        - |\n          X k32\n          Y\n"),
       "x.yml:6: example line 'Y' is not 'FUNCTION LIBRARY'"},
      {"too many examples, through an alias",
       FeaturesText("    - api: X\n",
                    "    name: x\n    examples:\n      fires: [&e 'A k'" + Repeated(", *e", kMaxRuleExamples) + "]\n"),
       "x.yml:5: a rule gives more than 1000 examples"},
      {"an example without a declare",
       FeaturesText("    - api: X\n", "    name: x\n    examples:\n      fires: [' ']\n"),
       "x.yml:5: an example holds no declare"},
      {"features holding two nodes", FeaturesText("    - api: X\n    - api: Y\n"),
       "x.yml:7: features holds exactly one node"},
      {"an unknown node", FeaturesText("    - and:\n      - strings: abc\n"),
       "x.yml:8: unknown node 'strings' (nodes: and, or, not, optional, N or more; leaves: api, library, match, "
       "component)"},
      {"an unknown leaf", FeaturesText("    - apis: X\n"),
       "x.yml:7: unknown node 'apis' (nodes: and, or, not, optional, N or more; leaves: api, library, match, "
       "component)"},
      {"N or more without a number", FeaturesText("    - many or more:\n      - api: X\n"),
       "x.yml:7: unknown node 'many or more' (nodes: and, or, not, optional, N or more; leaves: api, library, match, "
       "component)"},
      {"a node of two keys", FeaturesText("    - api: X\n      library: Y\n"),
       "x.yml:7: a node is a mapping of one key, such as 'and:' or 'api:'"},
      {"a node that is no mapping", FeaturesText("    - and:\n      - X\n"), "x.yml:8: a node is not a mapping"},
      {"and that is no list", FeaturesText("    - and: X\n"), "x.yml:7: 'and' is not a list of nodes"},
      {"an api that is no text", FeaturesText("    - api: [X]\n"), "x.yml:7: 'api' is not text"},
      {"nodes too deep", FeaturesText(NestedFeatures(64)), "x.yml:71: nodes nest more than 64 deep"},
      {"aliases standing for a huge tree", FeaturesText(AliasBomb(4, 12)), "x.yml:8: rule holds more than 10000 nodes"},
      {"a list holding itself", FeaturesText("    - and: &a\n      - and: *a\n"),
       "x.yml:8: nodes nest more than 64 deep"},
      {"nesting past the YAML library's own guard",
       FeaturesText("    - and: " + std::string(600, '[') + "X" + std::string(600, ']') + "\n"),
       "x.yml:7: nodes nest more than 64 deep"},
      {"a raw NUL, which yaml-cpp would read as a backslash", FeaturesText(std::string("    - api: a\0n\n", 15)),
       "x.yml:7: holds a control character (U+0000)"},
      {"a raw escape in a comment", FeaturesText("    - api: X  # \x1b[2J\n"),
       "x.yml:7: holds a control character (U+001B)"},
      {"a raw C1 control", FeaturesText("    - api: X\xc2\x9b\n"), "x.yml:7: holds a control character (U+009B)"},
      {"a NUL in a name, written as an escape", FeaturesText("    - api: X\n", "    name: \"a\\0b\"\n"),
       "x.yml:3: 'name' holds a control character (U+0000)"},
      {"a line break in a name", FeaturesText("    - api: X\n", "    name: \"a\\nb\"\n"),
       "x.yml:3: 'name' holds a control character (U+000A)"},
      {"a C1 control in a namespace", FeaturesText("    - api: X\n", "    name: x\n    namespace: \"a/\\x85\"\n"),
       "x.yml:4: 'namespace' holds a control character (U+0085)"},
      {"lines ended by carriage returns alone", "rule:\r  meta:\r    name: [x\r",
       "x.yml:4: YAML: end of sequence flow not found"},
      {"a long name is quoted by its start", FeaturesText("    - ? " + std::string(500'000, 's') + "\n      : X\n"),
       "x.yml:7: unknown node '" + std::string(kMostQuotedBytes, 's') +
           "...' (nodes: and, or, not, optional, N or more; leaves: api, library, match, component)"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = ReadRule(c.text, "x.yml");
    // get_if yields null when read holds a Rule, and the ASSERT then ends the case before the
    // pointer is used.
    const RuleError* error = std::get_if<RuleError>(&read);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->Message(), c.message);
  }
}

// Old Mac files end their lines with a carriage return alone; Windows files
// with both. Either reads as lines.
TEST(RuleReaderTest, ReadsLinesEndedByCarriageReturns) {
  // The rule read with plain line feeds is the reference; each variant must give an equal Rule,
  // lines included.
  const std::string lf = FeaturesText("    - and:\n      - api: X\n      - api: Y\n");
  const auto expected = ReadRule(lf, "x.yml");
  ASSERT_TRUE(std::holds_alternative<Rule>(expected));
  for (const char* end : {"\r", "\r\n"}) {
    std::string text;
    // Each line feed is replaced by the ending under test, so "\r" leaves no line feed at all.
    for (const char c : lf) text += c == '\n' ? std::string(end) : std::string(1, c);
    const auto read = ReadRule(text, "x.yml");
    ASSERT_TRUE(std::holds_alternative<Rule>(read)) << std::get<RuleError>(read).Message();
    EXPECT_EQ(std::get<Rule>(read), std::get<Rule>(expected));
  }
}

TEST(RuleReaderTest, RefusesAFileTooLargeBeforeParsingIt) {
  // The '#' padding runs on as one YAML comment, so the text would read as a valid rule; it is
  // refused only because it holds kMaxRuleFileBytes of padding on top of the rule.
  const std::string text = FeaturesText("    - api: X\n") + std::string(kMaxRuleFileBytes, '#');
  const auto read = ReadRule(text, "x.yml");
  ASSERT_TRUE(std::holds_alternative<RuleError>(read));
  EXPECT_EQ(std::get<RuleError>(read).Message(), "x.yml: is larger than 1024 KiB");
}

// `count` uses of a text of `size` bytes, written once with an anchor on line 4.
std::string AliasedText(std::size_t size, int count, std::string_view use) {
  std::string text = "rule:\n  meta:\n    name: x\n    description: &t " + std::string(size, 'd') + "\n";
  text += std::string(use) + "\n";
  for (int i = 0; i < count; ++i) text += i == 0 ? "*t" : ", *t";
  return text + "]\n  features:\n    - api: X\n";
}

// A short file cannot stand for more text than the bound through aliases,
// wherever it uses them; the bound is met while reading, before the copies.
TEST(RuleReaderTest, BoundsTheTextAliasesStandFor) {
  const ErrorCase cases[] = {
      {"references", AliasedText(100'000, 10'000, "    references: ["), ""},
      {"att&ck entries", AliasedText(100'000, 9'000, "    att&ck: ["), ""},
      {"api leaves",
       "rule:\n  meta:\n    name: x\n    description: &t " + std::string(100'000, 'd') + "\n  features:\n    - or: [" +
           [] {
             // 9000 api leaves, each an alias of the 100000-byte description.
             std::string uses;
             for (int i = 0; i < 9'000; ++i) uses += "{api: *t}, ";
             return uses;
           }() +
           "]\n",
       ""},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each text stays under the file size bound, so the refusal can come only from counting
    // aliased text.
    ASSERT_LE(c.text.size(), kMaxRuleFileBytes);
    const auto read = ReadRule(c.text, "x.yml");
    const RuleError* error = std::get_if<RuleError>(&read);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->Message(),
              "x.yml:4: the rule's texts come to more than 4 MiB (an alias counted each time it is used)");
  }
  // Up to the bound, aliases are read as the texts they stand for.
  const auto read = ReadRule(AliasedText(1'000, 100, "    references: ["), "x.yml");
  ASSERT_TRUE(std::holds_alternative<Rule>(read)) << std::get<RuleError>(read).Message();
  const Rule& rule = std::get<Rule>(read);
  ASSERT_EQ(rule.references.size(), 100u);
  EXPECT_EQ(rule.references.back(), std::string(1'000, 'd'));
}

// The rules compiled into the programs are those the reader makes of the same
// files: the build's table and the reader cannot drift apart.
TEST(RuleReaderTest, ReadsTheBuiltinRulesAsTheBuildCompiledThem) {
  std::vector<std::filesystem::path> files;
  // Only the .yml files of the directory named by BRASQ_RULES_DIR are taken.
  for (const auto& entry : std::filesystem::directory_iterator(BRASQ_RULES_DIR)) {
    if (entry.path().extension() == ".yml") files.push_back(entry.path());
  }
  // Files and BuiltinRules() are compared by index, so the paths are sorted to line up with that
  // list's order.
  std::sort(files.begin(), files.end());
  const std::vector<Rule> builtin = BuiltinRules();
  ASSERT_EQ(files.size(), builtin.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Opened in binary so every byte, carriage returns included, reaches ReadRule unchanged.
    std::ifstream in(files[i], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The file is named 'rules/' plus its file name, so the file the read rule records agrees with
    // the table's.
    auto read = ReadRule(text.str(), "rules/" + files[i].filename().string());
    ASSERT_TRUE(std::holds_alternative<Rule>(read)) << std::get<RuleError>(read).Message();
    Rule& rule = std::get<Rule>(read);
    // Marked built-in as the table's rules are, so only what was read is compared.
    rule.builtin = true;
    EXPECT_EQ(rule, builtin[i]) << files[i];
  }
}

}  // namespace
}  // namespace brasq::capabilities
