/*
 * Tests RuleSet::Compile and Matcher on rules built in code. A compiled RuleSet is handed to a
 * Matcher, whose Match takes a table of declares, a Calls bundle of declares, imports and
 * components, or a load result. Match returns Capabilities, each naming a rule and the table rows
 * backing it. The tests check the matching semantics case by case, row numbering across declares,
 * imports and components, and repeated leaves reported once. They also cover a stop flag, report
 * order, the per-declare inverse, compile errors with file and line, evaluation order for match,
 * and results kept past the matcher's next run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "capabilities/matcher.h"
#include "capabilities/owned_capabilities.h"
#include "tests/capabilities/rule_builders.h"

namespace brasq::capabilities {
namespace {

using namespace testing;

// A declare's names held as strings, with kernel32.dll as the library when a case gives none.
struct StoredName {
  std::string function;
  std::string library = "kernel32.dll";
};

// Declares viewing names this object keeps.
class Table {
 public:
  // names_ is filled before declares_ is built from it and does not change afterwards, so the
  // declares keep viewing its strings.
  Table(std::initializer_list<StoredName> names) : names_(names) {
    for (const StoredName& name : names_) declares_.push_back({name.function, name.library});
  }
  std::span<const Declare> Declares() const { return declares_; }

 private:
  std::vector<StoredName> names_;
  std::vector<Declare> declares_;
};

RuleSet Compiled(std::vector<Rule> rules) {
  auto compiled = RuleSet::Compile(std::move(rules));
  // On a compile error the message is recorded first, since the std::get that follows throws
  // std::bad_variant_access.
  if (auto* error = std::get_if<RuleError>(&compiled)) ADD_FAILURE() << error->Message();
  return std::move(std::get<RuleSet>(compiled));
}

// One engine holding a rule for each point of the matching semantics.
const RuleSet& SemanticsRules() {
  // Static, so it is compiled once and shared by every test that calls this.
  static const RuleSet rules = Compiled({
      MakeRule("function", Api("CreateProcess")),
      MakeRule("function with suffix", Api("LoadLibraryA")),
      MakeRule("qualified", Api("kernel32.VirtualAllocEx")),
      MakeRule("qualified with .dll", Api("KERNEL32.DLL.WriteProcessMemory")),
      MakeRule("library", Library("ws2_32.dll")),
      MakeRule("not", And({Api("Alpha"), Not(Api("Beta"))})),
      MakeRule("two or more", AtLeast(2, {Api("One"), Api("Two"), Api("Three")})),
      MakeRule("optional", And({Api("Needed"), Optional({Api("Extra1"), Api("Extra2")})})),
      MakeRule("or", Or({Api("Left"), Api("Right")})),
      MakeRule("match", And({MatchRule("function"), Api("Then")})),
      MakeRule("match alone", MatchRule("function")),
      MakeRule("each once", And({Api("Shared"), Or({Api("shared"), Library("shared.dll")})})),
      MakeRule("no beta", Not(Api("Beta"))),
      MakeRule("match of a not", And({Api("Gamma"), MatchRule("no beta")})),
      MakeRule("by ordinal", Api("comctl32.#413")),
  });
  return rules;
}

struct SemanticsCase {
  const char* what;
  Table table;
  const char* rule;
  bool fires;
  std::vector<std::uint32_t> declares;  // reported, when it fires
};

TEST(RuleSetTest, MatchesAsTheRulesSay) {
  // 'Beta0' is not 'Beta' plus an allowed suffix, so 'not' fires. Rows come in table order:
  // 'Extra2' first still gives 0, 1, 2. A declare matched by both an api and a library leaf is
  // reported once. A lone 'not' fires with no rows. '#4130' and '#41' miss '#413', since only A or
  // W may follow.
  const SemanticsCase cases[] = {
      {"a function in any ASCII case", {{"createPROCESS"}}, "function", true, {0}},
      {"a function with A added", {{"CREATEPROCESSA"}}, "function", true, {0}},
      {"a function with W added", {{"CreateProcessW"}}, "function", true, {0}},
      {"another letter added", {{"CreateProcessX"}}, "function", false, {}},
      {"two suffixes added", {{"CreateProcessAW"}}, "function", false, {}},
      {"a function cut short", {{"CreateProces"}}, "function", false, {}},
      {"a suffix the rule names", {{"loadlibrarya"}}, "function with suffix", true, {0}},
      {"without the suffix the rule names", {{"LoadLibrary"}}, "function with suffix", false, {}},
      {"the other suffix", {{"LoadLibraryW"}}, "function with suffix", false, {}},
      {"a library in any case", {{"VirtualAllocEx", "KERNEL32.DLL"}}, "qualified", true, {0}},
      {"a library without .dll", {{"VirtualAllocEx", "Kernel32"}}, "qualified", true, {0}},
      {"a qualified function with a suffix", {{"VirtualAllocExA", "kernel32.dll"}}, "qualified", true, {0}},
      {"another library", {{"VirtualAllocEx", "kernelbase.dll"}}, "qualified", false, {}},
      {"another extension", {{"VirtualAllocEx", "kernel32.drv"}}, "qualified", false, {}},
      {".dll in the rule, none in the declare", {{"WriteProcessMemory", "kernel32"}}, "qualified with .dll", true, {0}},
      {"a library leaf", {{"Anything", "WS2_32"}}, "library", true, {0}},
      {"a library leaf, another library", {{"Anything", "ws2_32.drv"}}, "library", false, {}},
      {"not: without the other", {{"Beta0"}, {"Alpha"}}, "not", true, {1}},
      {"not: with the other", {{"Beta"}, {"Alpha"}}, "not", false, {}},
      {"N or more: too few", {{"One"}}, "two or more", false, {}},
      {"N or more: enough", {{"Three"}, {"Nothing"}, {"One"}}, "two or more", true, {0, 2}},
      {"N or more: all", {{"One"}, {"Two"}, {"Three"}}, "two or more", true, {0, 1, 2}},
      {"optional: none of it", {{"Needed"}}, "optional", true, {0}},
      {"optional: in table order", {{"Extra2"}, {"Needed"}, {"Extra1"}}, "optional", true, {0, 1, 2}},
      {"optional alone proves nothing", {{"Extra1"}}, "optional", false, {}},
      {"or: every true child", {{"Right"}, {"Left"}}, "or", true, {0, 1}},
      {"match: brings the rule's declares", {{"Then"}, {"CreateProcessA"}}, "match", true, {0, 1}},
      {"match: without the rule", {{"Then"}}, "match", false, {}},
      {"match alone: fires through the rule it names", {{"x"}, {"CreateProcessA"}}, "match alone", true, {1}},
      {"a declare two leaves match, once", {{"Shared", "shared.dll"}}, "each once", true, {0}},
      {"a rule of a not fires on an empty table", {}, "no beta", true, {}},
      {"a rule of a not, with what it excludes", {{"Beta"}}, "no beta", false, {}},
      {"match of a rule that fires untouched", {{"Gamma"}}, "match of a not", true, {0}},
      {"match of a rule that the declares turn off", {{"Gamma"}, {"Beta"}}, "match of a not", false, {}},
      {"a declare by ordinal", {{"#410", "comctl32.dll"}, {"#413", "COMCTL32"}}, "by ordinal", true, {1}},
      {"the ordinal in another library", {{"#413", "shell32.dll"}}, "by ordinal", false, {}},
      {"another ordinal", {{"#4130", "comctl32.dll"}, {"#41", "comctl32.dll"}}, "by ordinal", false, {}},
  };
  // One matcher for every case: what one table leaves behind must not show in the next.
  Matcher matcher(SemanticsRules());
  for (const SemanticsCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Find returns null when no capability names the rule.
    const Capability* capability = Find(matcher.Match(c.table.Declares()), c.rule);
    ASSERT_EQ(capability != nullptr, c.fires);
    if (capability != nullptr) {
      EXPECT_EQ(Declares(*capability), c.declares);
    }
  }
}

// What an image calls beside its declares: its PE imports, which "api:" and
// "library:" leaves match as they match declares, and its components, which
// "component:" leaves match by file or ProgID. Rows are numbered declares
// first, then imports, then components.
TEST(RuleSetTest, MatchesPeImportsAndComponentsAsCalls) {
  const RuleSet rules = Compiled({
      MakeRule("send a message", Api("user32.SendMessage")),
      MakeRule("winsock file", Component("MSWINSCK.OCX")),
      MakeRule("winsock progid", Component("mswinsocklib.winsock")),
      MakeRule("winsock bare", Component("mswinsck")),
      MakeRule("a dll component", Component("Control.dll")),
      MakeRule("declared and imported", And({Api("Sleep"), Api("SendMessageA")})),
      MakeRule("by ordinal", Api("comctl32.#17")),
      MakeRule("ws2 library", Library("ws2_32")),
  });
  // Given by file and ProgID, with the third field left empty.
  const ProjectComponent winsock{"MSWINSCK.OCX", "MSWinsockLib.Winsock", std::nullopt};
  struct CallsCase {
    const char* what;
    std::vector<Declare> declares;
    std::vector<PeImport> imports;
    std::vector<ProjectComponent> components;
    const char* rule;
    std::vector<std::uint32_t> rows;  // empty: does not fire
  };
  // Rows run over declares, then imports, then components: in the case of one declare and one
  // import, 'x.ocx' is row 2 and winsock row 3. A component matches by file, with '.ocx' or '.dll'
  // dropped on either side, or by ProgID, in any case. 'MSWINSCK2' does not match by its start,
  // and a declare whose library names the component is no component.
  const CallsCase cases[] = {
      {"an import by name", {}, {{"USER32.DLL", "SendMessageA", {}}}, {}, "send a message", {0}},
      {"an import after the declares", {{"x", "k"}}, {{"user32.dll", "SendMessageW", {}}}, {}, "send a message", {1}},
      {"an import from another library", {}, {{"GDI32.DLL", "SendMessageA", {}}}, {}, "send a message", {}},
      {"an import by ordinal", {}, {{"COMCTL32.DLL", "#17", 17}}, {}, "by ordinal", {0}},
      {"a library leaf over an import", {}, {{"WS2_32.dll", "#23", 23}}, {}, "ws2 library", {0}},
      {"a declare and an import together", {{"Sleep", "kernel32"}}, {{"USER32.DLL", "SendMessageA", {}}}, {},
       "declared and imported", {0, 1}},
      {"a component by its file", {}, {}, {winsock}, "winsock file", {0}},
      {"a component by its file in another case, without .ocx", {}, {}, {{"mswinsck", std::nullopt, std::nullopt}},
       "winsock file", {0}},
      {"a component by its ProgID", {}, {}, {{std::nullopt, "MSWINSOCKLIB.WINSOCK", std::nullopt}},
       "winsock progid", {0}},
      {"a rule without .ocx, a file with it", {}, {}, {winsock}, "winsock bare", {0}},
      {"a .dll component", {}, {}, {{"CONTROL.DLL", std::nullopt, std::nullopt}}, "a dll component", {0}},
      {"a .dll rule, an .ocx file", {}, {}, {{"Control.ocx", std::nullopt, std::nullopt}}, "a dll component", {0}},
      {"another component", {}, {}, {{"MSINET.OCX", "InetCtlsObjects.Inet", std::nullopt}}, "winsock file", {}},
      {"a name that only begins as the component's", {}, {}, {{"MSWINSCK2.OCX", std::nullopt, std::nullopt}},
       "winsock file", {}},
      {"a component's row after the declares and imports", {{"a", "k"}}, {{"b.dll", "c", {}}},
       {{"x.ocx", std::nullopt, std::nullopt}, winsock}, "winsock file", {3}},
      {"a component is no call", {{"MSWINSCK", "MSWINSCK.OCX"}}, {}, {}, "winsock file", {}},
  };
  Matcher matcher(rules);
  for (const CallsCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Capability* capability = Find(matcher.Match(Calls{c.declares, c.imports, c.components}), c.rule);
    ASSERT_EQ(capability != nullptr, !c.rows.empty());
    if (capability != nullptr) {
      EXPECT_EQ(Declares(*capability), c.rows);
    }
  }
}

// Leaves that many rules and nodes repeat, over a table whose every declare
// each of them matches: each rule reports each declare once. Kept as a hit for
// each pair of leaf and declare, this took gigabytes.
TEST(RuleSetTest, LeavesRepeatedAcrossNodesAndRulesReportEachDeclareOnce) {
  constexpr std::uint32_t kDeclares = 10'000;
  std::vector<RuleNode> same;
  for (int i = 0; i < 9'999; ++i) same.push_back(Library("kernel32"));
  std::vector<RuleNode> libraries;
  // Leaves 'libN.F(N mod 10)' for N up to 1999: only 'lib1005.F5' matches, declare 5, the one from
  // lib1005.dll. The 'kernel32.F1' added after it matches declare 1, giving 'libraries' rows 1 and
  // 5.
  for (int i = 0; i < 2'000; ++i) libraries.push_back(Api("lib" + std::to_string(i) + ".F" + std::to_string(i % 10)));
  libraries.push_back(Api("kernel32.F1"));
  std::vector<Rule> rules = {MakeRule("same leaf", Or(std::move(same))),
                             MakeRule("libraries", Or(std::move(libraries)))};
  for (int i = 0; i < 100; ++i) {
    // Each 'also' rule repeats the library and matches 'same leaf' twice, all over the same
    // declares.
    rules.push_back(MakeRule("also " + std::to_string(i),
                             And({Library("KERNEL32.DLL"), MatchRule("same leaf"), MatchRule("same leaf")})));
  }
  const RuleSet set = Compiled(std::move(rules));
  std::vector<std::string> functions(kDeclares);
  std::vector<Declare> declares;
  for (std::uint32_t i = 0; i < kDeclares; ++i) {
    functions[i] = "F" + std::to_string(i);
    declares.push_back({functions[i], i == 5 ? "lib1005.dll" : "kernel32.dll"});
  }
  // Every declare but the one of another library.
  std::vector<std::uint32_t> inKernel32;
  for (std::uint32_t i = 0; i < kDeclares; ++i) {
    if (i != 5) inKernel32.push_back(i);
  }

  Matcher matcher(set);
  const auto found = matcher.Match(declares);
  // 'same leaf', 'libraries' and the 100 'also' rules: 102 found. Every rule but 'libraries'
  // reports each kernel32 declare exactly once.
  ASSERT_EQ(found.size(), 102u);
  for (const Capability& capability : found) {
    SCOPED_TRACE(capability.rule->name);
    if (capability.rule->name == "libraries") {
      EXPECT_EQ(Declares(capability), (std::vector<std::uint32_t>{1, 5}));
    } else {
      EXPECT_EQ(Declares(capability), inKernel32);
    }
  }
}

// A run that ends meanwhile ends the match: nothing is found, and the next
// match, once the stop is cleared, finds what it should.
TEST(RuleSetTest, AMatchEndsWithNothingOnceTheRunStops) {
  // With the flag set before the call, Match returns nothing. Once it is cleared, the same matcher
  // fires 'match' on CreateProcessA and Then.
  std::atomic<bool> stop = true;
  Matcher matcher(SemanticsRules(), &stop);
  const Table table{{"CreateProcessA"}, {"Then"}};
  EXPECT_TRUE(matcher.Match(table.Declares()).empty());
  stop = false;
  EXPECT_NE(Find(matcher.Match(table.Declares()), "match"), nullptr);
}

TEST(RuleSetTest, ReportsByNamespaceThenName) {
  const RuleSet rules = Compiled({
      MakeRule("b", Api("X"), "space/two"),
      MakeRule("c", Api("X"), "space/one"),
      MakeRule("a", Api("X"), "space/two"),
      MakeRule("d", Api("Y"), "space"),
  });
  const Table table{{"X"}, {"Y"}};
  std::vector<std::string> names;
  Matcher matcher(rules);
  for (const Capability& capability : matcher.Match(table.Declares())) names.push_back(capability.rule->name);
  // 'space' sorts before 'space/one', which sorts before 'space/two'; within 'space/two', 'a'
  // comes before 'b'.
  EXPECT_EQ(names, (std::vector<std::string>{"d", "c", "a", "b"}));
}

TEST(RuleSetTest, FindsNothingInALoadThatFailed) {
  const RuleSet rules = Compiled({MakeRule("no beta", Not(Api("Beta")))});
  Matcher matcher(rules);
  // An image loaded with no declares still fires 'no beta', a 'not' with nothing to exclude. A
  // failed load gives nothing, not even that.
  EXPECT_EQ(matcher.Match(LoadResult::Loaded({})).size(), 1u);
  EXPECT_TRUE(matcher.Match(LoadResult::NotLoaded({ReasonCode::NoMz, "no MZ"})).empty());
}

TEST(RuleSetTest, TellsEachDeclareItsCapabilities) {
  const std::uint32_t first[] = {0, 2};
  const std::uint32_t second[] = {2, 3};
  const Capability capabilities[] = {{nullptr, first}, {nullptr, second}};
  // 5 is the number of declares. Capability 0 backs declares 0 and 2, capability 1 backs 2 and 3,
  // so declare 2 lists both and declares 1 and 4 list none.
  const DeclareCapabilities byDeclare(capabilities, 5);
  const std::vector<std::vector<std::uint32_t>> expected = {{0}, {}, {0, 1}, {1}, {}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto of = byDeclare.Of(i);
    EXPECT_EQ(std::vector<std::uint32_t>(of.begin(), of.end()), expected[i]) << "declare " << i;
  }
}

struct CompileCase {
  const char* what;
  std::vector<Rule> rules;
  const char* message;
};

Rule WithAttack(Rule rule, std::string entry) {
  rule.attack = {std::move(entry)};
  return rule;
}

Rule Builtin(Rule rule) {
  rule.builtin = true;
  return rule;
}

// A chain of `depth` nodes, an "and" above each.
RuleNode Nested(int depth) {
  RuleNode node = Api("X", depth);
  for (int level = depth - 1; level >= 1; --level) node = And({std::move(node)}, level);
  return node;
}

TEST(RuleSetTest, RefusesRulesThatCannotBeMatched) {
  const CompileCase cases[] = {
      {"no name", {MakeRule("", Api("X"), "s", "a.yml", 4)}, "a.yml:4: rule has no name"},
      {"a name twice",
       {MakeRule("x", Api("X"), "s", "a.yml", 1), MakeRule("x", Api("Y"), "s", "b.yml", 7)},
       "b.yml:7: rule name 'x' is already the name of the rule at a.yml:1"},
      {"a built-in rule's name",
       {Builtin(MakeRule("x", Api("X"), "s", "rules/x.yml", 1)), MakeRule("x", Api("Y"), "s", "b.yml", 7)},
       "b.yml:7: rule name 'x' is already the name of a built-in rule"},
      {"an att&ck entry without its id",
       {WithAttack(MakeRule("x", Api("X")), "Defense Evasion::Process Injection")},
       "test.yml:1: att&ck entry 'Defense Evasion::Process Injection' is not of the form 'Tactic::Technique [T1234]'"},
      {"an empty and", {MakeRule("x", And({}, 3))}, "test.yml:3: 'and' holds no node"},
      {"a not of two",
       {MakeRule("x", Branch(NodeKind::Not, {Api("X"), Api("Y")}, 3))},
       "test.yml:3: 'not' holds exactly one node, not 2"},
      {"N above the children",
       {MakeRule("x", AtLeast(3, {Api("X"), Api("Y")}, 5))},
       "test.yml:5: '3 or more' has only 2 nodes"},
      {"a library and no function",
       {MakeRule("x", And({Api("kernel32.", 6)}))},
       "test.yml:6: api 'kernel32.' is not [LIBRARY.]FUNCTION"},
      {"a dot and no library",
       {MakeRule("x", Api(".VirtualAlloc", 2))},
       "test.yml:2: api '.VirtualAlloc' is not [LIBRARY.]FUNCTION"},
      {"an empty api", {MakeRule("x", Api("", 2))}, "test.yml:2: api '' is not [LIBRARY.]FUNCTION"},
      {"an empty library", {MakeRule("x", Library("", 2))}, "test.yml:2: library names no library"},
      {"an empty component", {MakeRule("x", Component("", 2))}, "test.yml:2: component names no component"},
      {"a component of its extension alone", {MakeRule("x", Component(".OCX", 2))},
       "test.yml:2: component names no component"},
      {"a leaf with children",
       {MakeRule("x", RuleNode{NodeKind::Api, 0, "X", {Api("Y")}, 2})},
       "test.yml:2: 'api' is a leaf and holds no node"},
      {"an unknown rule matched",
       {MakeRule("x", And({Api("X"), MatchRule("nothing", 5)}))},
       "test.yml:5: match: no rule is named 'nothing'"},
      {"a rule matching itself", {MakeRule("a", MatchRule("a", 3))}, "test.yml:3: match: 'a' -> 'a' is a cycle"},
      {"a cycle of three, behind a rule outside it",
       {MakeRule("outside", MatchRule("a", 2)), MakeRule("a", MatchRule("b", 3)), MakeRule("b", MatchRule("c", 4)),
        MakeRule("c", Or({Api("X"), MatchRule("a", 5)}))},
       "test.yml:3: match: 'a' -> 'b' -> 'c' -> 'a' is a cycle"},
      {"nodes too deep", {MakeRule("x", Nested(65))}, "test.yml:65: nodes nest more than 64 deep"},
  };
  for (const CompileCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto compiled = RuleSet::Compile(c.rules);
    const RuleError* error = std::get_if<RuleError>(&compiled);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->Message(), c.message);
  }
  // As deep as allowed is fine.
  EXPECT_TRUE(std::holds_alternative<RuleSet>(RuleSet::Compile({MakeRule("x", Nested(64))})));
}

TEST(RuleSetTest, EvaluatesRulesAfterThoseTheyMatch) {
  // Listed before the rule it names: evaluated after it all the same.
  const RuleSet rules = Compiled({MakeRule("outer", And({MatchRule("inner"), Api("B")})), MakeRule("inner", Api("A"))});
  // Rules() lists rules in evaluation order: 'inner' comes first though it is given second.
  ASSERT_EQ(rules.Rules().size(), 2u);
  EXPECT_EQ(rules.Rules()[0].name, "inner");
  const Table table{{"B"}, {"A"}};
  Matcher matcher(rules);
  const Capability* outer = Find(matcher.Match(table.Declares()), "outer");
  ASSERT_NE(outer, nullptr);
  // B is row 0 and A row 1; 'outer' brings in the row its match of 'inner' proved.
  EXPECT_EQ(Declares(*outer), (std::vector<std::uint32_t>{0, 1}));
}

TEST(RuleSetTest, KeepsWhatWasFoundPastTheNextMatchAndAMove) {
  const RuleSet rules = Compiled({MakeRule("a then b", And({Api("A"), Api("B")})), MakeRule("c", Api("C"))});
  Matcher matcher(rules);
  const Table first{{"B"}, {"X"}, {"A"}, {"C"}};
  // In this table 'a then b' rests on rows 0 and 2 and 'c' on row 3. The second table would give
  // other rows, so the checks show the kept copy holds its own data.
  OwnedCapabilities kept(matcher.Match(first.Declares()));
  // The matcher's tables hold another image's now, and the copy has moved.
  const Table second{{"C"}, {"A"}, {"B"}};
  ASSERT_EQ(matcher.Match(second.Declares()).size(), 2u);
  const OwnedCapabilities moved = std::move(kept);
  ASSERT_EQ(moved.Found().size(), 2u);
  EXPECT_EQ(moved.Found()[0].rule->name, "a then b");
  EXPECT_EQ(Declares(moved.Found()[0]), (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(moved.Found()[1].rule->name, "c");
  EXPECT_EQ(Declares(moved.Found()[1]), (std::vector<std::uint32_t>{3}));
}

TEST(AttackIdTest, ReadsTheIdOfAWellFormedEntry) {
  // An id is T and four digits, with an optional dot and three more digits, in brackets that end
  // the entry, after 'Tactic::Technique' with both parts nonempty; a longer chain of '::' parts is
  // accepted. Any other form gives an empty id.
  const std::pair<const char*, const char*> cases[] = {
      {"Defense Evasion::Process Injection [T1055]", "T1055"},
      {"Defense Evasion::Process Injection::Process Hollowing [T1055.012]", "T1055.012"},
      {"Process Injection [T1055]", ""},
      {"::Process Injection [T1055]", ""},
      {"Defense Evasion:: [T1055]", ""},
      {"Defense Evasion::Process Injection [T105]", ""},
      {"Defense Evasion::Process Injection [T1055.12]", ""},
      {"Defense Evasion::Process Injection [X1055]", ""},
      {"Defense Evasion::Process Injection T1055", ""},
      {"Defense Evasion::Process Injection [T1055] ", ""},
  };
  for (const auto& [entry, id] : cases) EXPECT_EQ(AttackId(entry), id) << entry;
}

}  // namespace
}  // namespace brasq::capabilities
