// Compiled rule files: every built-in rule written and read back is the same
// rule and fires on the same declares; each way a file can be cut short,
// damaged, of another format or made to harm is refused with its message,
// never read in part.
#include "capabilities/compiled_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "capabilities/builtin_rules.h"
#include "capabilities/matcher.h"
#include "capabilities/rule_limits.h"
#include "capabilities/rule_set.h"
#include "tests/capabilities/rule_builders.h"

namespace brasq::capabilities {
namespace {

using namespace testing;

std::vector<Rule> ReadBack(const std::string& bytes) {
  auto read = ReadCompiledRules(bytes, "x.rules");
  if (const auto* error = std::get_if<RuleError>(&read)) {
    ADD_FAILURE() << error->Message();
    return {};
  }
  return std::move(std::get<std::vector<Rule>>(read));
}

RuleSet Compiled(std::vector<Rule> rules) {
  auto set = RuleSet::Compile(std::move(rules));
  if (const auto* error = std::get_if<RuleError>(&set)) throw std::runtime_error(error->Message());
  return std::move(std::get<RuleSet>(set));
}

// The rules that fire, each with the rows it reports.
std::vector<std::pair<std::string, std::vector<std::uint32_t>>> Fired(Matcher& matcher,
                                                                      std::span<const Declare> declares) {
  std::vector<std::pair<std::string, std::vector<std::uint32_t>>> fired;
  for (const Capability& capability : matcher.Match(declares)) fired.emplace_back(capability.rule->name, Declares(capability));
  return fired;
}

TEST(CompiledRulesTest, EveryBuiltInRuleReadsBackAsItselfAndFiresAlike) {
  const std::vector<Rule> builtin = BuiltinRules();
  const std::vector<Rule> read = ReadBack(WriteCompiledRules(builtin, "1.2.3"));
  ASSERT_EQ(read.size(), builtin.size());
  for (std::size_t i = 0; i < builtin.size(); ++i) EXPECT_EQ(read[i], builtin[i]) << builtin[i].file;

  // Each example of each rule, fired and missed, gives the same capabilities
  // with the same rows in both sets.
  const RuleSet original = Compiled(builtin);
  const RuleSet again = Compiled(read);
  Matcher before(original);
  Matcher after(again);
  std::size_t examples = 0;
  for (const Rule& rule : builtin) {
    for (const RuleExample& example : rule.examples) {
      std::vector<Declare> declares;
      for (const RuleExample::Named& named : example.declares) declares.push_back({named.function, named.library});
      SCOPED_TRACE(rule.file + ":" + std::to_string(example.line));
      const auto fired = Fired(before, declares);
      EXPECT_EQ(Fired(after, declares), fired);
      const bool firesRule = std::any_of(fired.begin(), fired.end(), [&](const auto& f) { return f.first == rule.name; });
      EXPECT_EQ(firesRule, example.fires);
      ++examples;
    }
  }
  EXPECT_GT(examples, builtin.size());
}

// What the built-in rules do not show: a rule of a file (not built in), every
// kind of node, texts of several scripts, a path that is not UTF-8 (a POSIX
// path's own bytes), empty lists and lines far down.
TEST(CompiledRulesTest, ARuleOfAFileKeepsEveryPart) {
  Rule rule = MakeRule("zeige ein Fenster \xE2\x86\x92 \xE7\xAA\x97", 
                       And({AtLeast(2, {Api("user32.MessageBoxW", 5), Library("gdi32", 6), Component("MSWINSCK.OCX", 7)}, 4),
                            Optional({Api("Beep")}), Not(Api("Sleep"), 9), Or({Api("#413")}, 10)}, 3),
                       "ui/\xC3\xA9", "rules/caf\xE9.yml", 123456);
  rule.description = "line one\nline two";
  rule.mbc = {"Operating System::Console [C0033]"};
  rule.references = {"https://example.org/a", ""};
  rule.examples = {{true, {{"MessageBoxW", "user32"}, {"TextOutA", "gdi32.dll"}}, 20}, {false, {{"Beep", "kernel32"}}, 30}};
  const Rule other = MakeRule("other", MatchRule(rule.name));
  const std::vector<Rule> rules = {rule, other};
  const std::vector<Rule> read = ReadBack(WriteCompiledRules(rules, "0.0.1"));
  EXPECT_EQ(read, rules);
  EXPECT_FALSE(read.empty() || read[0].builtin);
  EXPECT_EQ(ReadBack(WriteCompiledRules({}, "0.0.1")), std::vector<Rule>{});
}

// The body of a compiled file built by hand, as a damaged or harmful file
// would hold it: numbers little-endian, a text its length and bytes.
class Body {
 public:
  Body& U8(std::uint8_t value) { return Number(value, 1); }
  Body& U32(std::uint64_t value) { return Number(value, 4); }
  Body& Text(std::string_view text) {
    U32(text.size());
    bytes_ += text;
    return *this;
  }
  // Bytes that are read only if the reader goes wrong: past the fault, they
  // keep a short body from being refused for its length first.
  Body& Pad(std::size_t size) {
    bytes_.append(size, '\0');
    return *this;
  }
  Body& Number(std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes_.push_back(static_cast<char>(value >> (8 * i)));
    return *this;
  }
  // A rule's parts up to its nodes: file, line, name, namespace, description,
  // built in, and no att&ck, mbc or reference entries.
  Body& Head(std::string_view name = "x", std::uint8_t builtin = 0, std::uint64_t line = 1,
             std::string_view description = "") {
    return Text("x.yml").U32(line).Text(name).Text("ns").Text(description).U8(builtin).U32(0).U32(0).U32(0);
  }
  Body& Node(std::uint8_t kind, std::uint32_t children, std::string_view text = "") {
    return U8(kind).U32(0).U32(children).Text(text).U32(1);
  }
  // A whole rule: one api leaf, no example.
  Body& Rule(std::string_view name = "x") { return Head(name).U32(1).Node(5, 0, "Beep").U32(0); }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// A file around `body` with its checksum right: only what the body says is wrong.
std::string FileOf(const std::string& body) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (const char byte : body) hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001B3ULL;
  Body head;
  head.U32(kCompiledRulesFormat).Text("9.9").Number(body.size(), 8).Number(hash, 8);
  return std::string(kCompiledRulesMagic) + head.Bytes() + body;
}

std::string Deep(std::size_t depth) {
  Body body;
  body.Head().U32(depth);
  for (std::size_t i = 1; i < depth; ++i) body.Node(0, 1);
  body.Node(5, 0, "Beep").U32(0);
  return body.Bytes();
}

TEST(CompiledRulesTest, AFileCutShortDamagedOrOfAnotherFormatIsRefusedWithWhatIsWrong) {
  const std::string good = WriteCompiledRules(std::vector<Rule>{MakeRule("x", Api("Beep"))}, "1.2.3");
  ASSERT_EQ(ReadBack(good).size(), 1u);
  std::string flipped = good;
  flipped[flipped.size() - 3] ^= 0x20;
  std::string otherFormat = good;
  otherFormat[kCompiledRulesMagic.size()] = 2;
  std::string longVersion = good;
  longVersion[kCompiledRulesMagic.size() + 4] = static_cast<char>(kMaxCompiledVersionBytes + 1);
  const std::string damaged = "x.rules: is a damaged compiled rule file: ";
  const struct {
    const char* name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"yaml", "rule:\n  meta:\n", "x.rules: is no compiled rule file"},
      {"magic alone", std::string(kCompiledRulesMagic), "x.rules: is a compiled rule file cut short (16 bytes)"},
      {"cut in the header", good.substr(0, 22), "x.rules: is a compiled rule file cut short (22 bytes)"},
      {"cut in the body", good.substr(0, good.size() - 1),
       "x.rules: is a compiled rule file cut short (" + std::to_string(good.size() - 1) + " bytes of the " +
           std::to_string(good.size()) + " written)"},
      {"bytes after", good + '\n', damaged + "it goes on 1 byte past its end"},
      {"a byte changed", flipped, damaged + "its bytes do not match their checksum"},
      {"another format", otherFormat,
       "x.rules: is a compiled rule file of format 2, written by version '1.2.3'; this version reads format 1: "
       "compile its rules again"},
      {"a long version", longVersion, damaged + "its version is too long"},
      {"more rules than bytes", FileOf(Body().U32(1'000'000).Bytes()),
       damaged + "counts 1000000 rules, more than its bytes can hold"},
      {"bytes after the rules", FileOf(Body().U32(1).Rule("a longer name").U8(0).Bytes()),
       damaged + "it goes on 1 byte past its last rule"},
      {"a text past the end", FileOf(Body().U32(1).Text("x.yml").U32(1).U32(1000).Bytes() + std::string(60, 'p')),
       damaged + "rule 1: its name runs past the end of the file"},
      {"a number past the end", FileOf(Body().U32(1).Text(std::string(70, 'f')).Bytes()),
       damaged + "rule 1: runs past the end of the file"},
      {"a line out of range", FileOf(Body().U32(1).Head("x", 0, 0x80000000u).U32(1).Node(5, 0, "Beep").U32(0).Bytes()),
       damaged + "rule 1: line 2147483648 is out of range"},
      {"a flag not 0 or 1", FileOf(Body().U32(1).Head("x", 2).U32(1).Node(5, 0, "Beep").U32(0).Bytes()),
       damaged + "rule 1: whether it is built in is 2, not 0 or 1"},
      {"a control character in a name", FileOf(Body().U32(1).Rule("a\x01").Bytes()),
       damaged + "rule 1: its name holds a control character (U+0001)"},
      {"a text not UTF-8", FileOf(Body().U32(1).Head("x", 0, 1, "caf\xE9").U32(1).Node(5, 0, "Beep").U32(0).Bytes()),
       damaged + "rule 1: its description is not UTF-8"},
      {"no node", FileOf(Body().U32(1).Head().U32(0).U32(0).Pad(16).Bytes()), damaged + "rule 1: holds no node"},
      {"too many nodes", FileOf(Body().U32(1).Head().U32(kMaxRuleNodes + 1).Pad(16).Bytes()),
       damaged + "rule 1: holds 10001 nodes, more than 10000"},
      {"an unknown node kind", FileOf(Body().U32(1).Head().U32(1).Node(9, 0, "Beep").U32(0).Bytes()),
       damaged + "rule 1: a node is of kind 9, which no node is"},
      {"a tree short of nodes", FileOf(Body().U32(1).Head().U32(2).Node(0, 2).Node(5, 0, "Beep").U32(0).Bytes()),
       damaged + "rule 1: its tree lacks nodes"},
      {"nodes after the tree", FileOf(Body().U32(1).Head().U32(2).Node(5, 0, "A").Node(5, 0, "B").U32(0).Bytes()),
       damaged + "rule 1: holds nodes after its tree"},
      {"as deep as a rule may be", FileOf(Body().U32(1).Bytes() + Deep(kMaxRuleDepth)), ""},
      {"deeper than a rule may be", FileOf(Body().U32(1).Bytes() + Deep(kMaxRuleDepth + 1)),
       damaged + "rule 1: nodes nest more than 64 deep"},
      {"too many examples", FileOf(Body().U32(1).Head().U32(1).Node(5, 0, "Beep").U32(kMaxRuleExamples + 1).Bytes()),
       damaged + "rule 1: holds 1001 examples, more than 1000"},
      {"an example's library missing",
       FileOf(Body().U32(1).Head().U32(1).Node(5, 0, "Beep").U32(1).U8(1).U32(1).U32(1).Text("Beep").Bytes()),
       damaged + "rule 1: an example holds a function without its library"},
      {"a second rule damaged", FileOf(Body().U32(2).Rule("a").Rule("b\x7F").Bytes()),
       damaged + "rule 2: its name holds a control character (U+007F)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = ReadCompiledRules(c.bytes, "x.rules");
    if (c.message.empty()) {
      EXPECT_TRUE(std::holds_alternative<std::vector<Rule>>(read));
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<RuleError>(read));
    EXPECT_EQ(std::get<RuleError>(read).Message(), c.message);
  }
}

// A rule's texts together stay within the bound a YAML rule's have.
TEST(CompiledRulesTest, ARulesTextsStayWithinTheBoundOfARule) {
  const std::string description(kMaxRuleTextBytes, 'd');
  auto read = ReadCompiledRules(FileOf(Body().U32(1).Head("x", 0, 1, description).U32(1).Node(5, 0, "Beep").U32(0).Bytes()),
                                "x.rules");
  ASSERT_TRUE(std::holds_alternative<RuleError>(read));
  EXPECT_EQ(std::get<RuleError>(read).Message(),
            "x.rules: is a damaged compiled rule file: rule 1: texts come to more than 4 MiB");
}

}  // namespace
}  // namespace brasq::capabilities
