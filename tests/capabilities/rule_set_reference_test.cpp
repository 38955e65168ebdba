// The rule engine against a plain reading of the matching rules, over random
// rule sets and tables: the engine evaluates only the rules a table touches,
// and this shows it finds what evaluating every rule in full would.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "capabilities/matcher.h"
#include "tests/capabilities/rule_builders.h"

namespace brasq::capabilities {
namespace {

using namespace testing;

// ASCII only: bytes outside A to Z, UTF-8 ones included, are kept as they are.
std::string Lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lowered;
}

// The file name the loader looks for: after the last path separator, padding
// and ".dll" dropped.
std::string Loaded(std::string name) {
  // Trailing spaces and dots are dropped both before and after the cut. 'C:\W\k32.dll  ' becomes
  // 'C:\W\k32.dll', then 'k32.dll' after the last separator, then 'k32'; 'u32.' becomes 'u32'. The
  // '.dll' check is case-sensitive, so callers lower the name first.
  const auto unpad = [&name] {
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
  };
  unpad();
  name = name.substr(name.find_last_of("\\/") == std::string::npos ? 0 : name.find_last_of("\\/") + 1);
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".dll") == 0) name.resize(name.size() - 4);
  unpad();
  return name;
}

// Both sides are lowered, then reduced: 'K32.DLL' and 'k32' both become 'k32'.
bool SameLibrary(std::string_view a, std::string_view b) { return Loaded(Lower(a)) == Loaded(Lower(b)); }

bool ApiMatches(std::string_view text, const Declare& declare) {
  std::string library;
  std::string function(text);
  // Split at the last dot: 'k32.Open' gives library 'k32' and function 'Open', and 'u32..Open'
  // gives 'u32.' and 'Open'. With no dot, any library matches.
  if (const std::size_t dot = text.rfind('.'); dot != std::string_view::npos) {
    library = text.substr(0, dot);
    function = text.substr(dot + 1);
  }
  const std::string wanted = Lower(function);
  const std::string declared = Lower(declare.function);
  // The declared name may add one 'a' or 'w' in any case: 'opena' matches 'Open', 'OpenX' does
  // not.
  if (declared != wanted && declared != wanted + "a" && declared != wanted + "w") return false;
  return library.empty() || SameLibrary(library, declare.library);
}

// fired tells whether the node holds; declares holds the table indexes backing a true result, kept
// ascending by std::set.
struct Outcome {
  bool fired = false;
  std::set<std::uint32_t> declares;
};

// Every rule evaluated in full, straight from its tree.
class Reference {
 public:
  // byName_ points into rules and declares_ views the caller's table, so both must outlive the
  // Reference. outcomes_ caches results for this one table.
  Reference(const std::vector<Rule>& rules, std::span<const Declare> declares) : declares_(declares) {
    for (const Rule& rule : rules) byName_[rule.name] = &rule;
  }

  const Outcome& OfRule(const std::string& name) {
    // Memoized by name, so a rule matched from several places is evaluated once. The recursion
    // through Match ends because random rules match only rules made before them.
    if (const auto done = outcomes_.find(name); done != outcomes_.end()) return done->second;
    Outcome outcome = Of(byName_.at(name)->features);
    return outcomes_[name] = std::move(outcome);
  }

 private:
  Outcome Of(const RuleNode& node) {
    Outcome out;
    switch (node.kind) {
      case NodeKind::Api:
      case NodeKind::Library:
        for (std::uint32_t i = 0; i < declares_.size(); ++i) {
          const bool hit = node.kind == NodeKind::Api ? ApiMatches(node.text, declares_[i])
                                                      : SameLibrary(node.text, declares_[i].library);
          if (hit) out.declares.insert(i);
        }
        out.fired = !out.declares.empty();
        return out;
      case NodeKind::Match:
        return OfRule(node.text);
      case NodeKind::Not:
        // Not fires when its child does not, and reports no declares either way.
        out.fired = !Of(node.children[0]).fired;
        return out;
      default:
        break;
    }
    // Declares of children that fired are joined; a child that did not fire adds none.
    std::uint32_t trueChildren = 0;
    for (const RuleNode& child : node.children) {
      const Outcome childOutcome = Of(child);
      if (!childOutcome.fired) continue;
      ++trueChildren;
      out.declares.insert(childOutcome.declares.begin(), childOutcome.declares.end());
    }
    switch (node.kind) {
      case NodeKind::And:
        out.fired = trueChildren == node.children.size();
        break;
      case NodeKind::Or:
        out.fired = trueChildren > 0;
        break;
      case NodeKind::AtLeast:
        out.fired = trueChildren >= node.atLeast;
        break;
      default:
        out.fired = true;
        break;  // optional
    }
    // A node that did not fire reports no declares, so an Or above it gains nothing from it.
    if (!out.fired) out.declares.clear();
    return out;
  }

  std::span<const Declare> declares_;
  std::map<std::string, const Rule*> byName_;
  std::map<std::string, Outcome> outcomes_;
};

constexpr const char* kFunctions[] = {"Open", "Read", "Write", "Close", "Seek", "Lock", "Map", "Send"};
// Spellings of the same libraries that differ in case, '.dll', path and trailing padding, so the
// library comparison is exercised.
constexpr const char* kLibraries[] = {"k32", "K32.DLL", "u32.dll", "n", "C:\\W\\k32.dll  ", "u32."};

class RandomRules {
 public:
  explicit RandomRules(std::uint32_t seed) : random_(seed) {}

  std::vector<Rule> Rules(int count) {
    std::vector<Rule> rules;
    for (int i = 0; i < count; ++i) {
      names_.push_back("rule" + std::to_string(i));
      // The name is recorded before the tree is built, so MatchRule can pick only earlier names;
      // the shuffle then lists the rules out of that order.
      rules.push_back(MakeRule(names_.back(), Node(1, i), PickOf({"a", "b", "c"})));
    }
    std::shuffle(rules.begin(), rules.end(), random_);
    return rules;
  }

  // Names in mixed case, some with a suffix, from a few libraries.
  std::vector<std::pair<std::string, std::string>> Table() {
    // Zero to seven declares, so an empty table occurs too.
    std::vector<std::pair<std::string, std::string>> table(Below(8));
    for (auto& [function, library] : table) {
      function = Pick(kFunctions);
      // 'X' is a suffix the matcher must not accept.
      if (Below(3) == 0) function += PickOf({"A", "W", "a", "X"});
      if (Below(2) == 0) function = Lower(function);
      library = Pick(kLibraries);
    }
    return table;
  }

 private:
  RuleNode Node(int depth, int rule) {
    // Kinds 0 to 4 are And, Or, Not, N or more and Optional; 5 to 7 are leaves. From depth 4 only
    // leaves are drawn, so a tree is at most four nodes deep.
    const std::uint32_t kind = depth >= 4 ? 5 + Below(3) : Below(8);
    switch (kind) {
      case 0:
        return And(Children(depth, rule));
      case 1:
        return Or(Children(depth, rule));
      case 2:
        return Not(Node(depth + 1, rule));
      case 3: {
        std::vector<RuleNode> children = Children(depth, rule);
        // N is drawn from 0 to the number of children, both ends included.
        const auto count = static_cast<std::uint32_t>(Below(static_cast<std::uint32_t>(children.size()) + 1));
        return AtLeast(count, std::move(children));
      }
      case 4:
        return Optional(Children(depth, rule));
      case 5:
        return Library(Pick(kLibraries));
      case 6:
        // Only rules made before: no cycle.
        if (rule > 0) return MatchRule(names_[Below(static_cast<std::uint32_t>(rule))]);
        [[fallthrough]];
      default: {
        const std::string function = Pick(kFunctions);
        return Api(Below(3) == 0 ? std::string(Pick(kLibraries)) + "." + function : function);
      }
    }
  }
  std::vector<RuleNode> Children(int depth, int rule) {
    std::vector<RuleNode> children;
    for (std::uint32_t i = 0, count = 1 + Below(3); i < count; ++i) children.push_back(Node(depth + 1, rule));
    return children;
  }
  std::uint32_t Below(std::uint32_t bound) {
    // Uniform over 0 to bound - 1; callers pass a bound of at least 1.
    return std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(random_);
  }
  template <typename T, std::size_t N>
  const char* Pick(const T (&options)[N]) {
    return options[Below(N)];
  }
  const char* PickOf(std::initializer_list<const char*> options) {
    return options.begin()[Below(static_cast<std::uint32_t>(options.size()))];
  }

  std::mt19937 random_;
  std::vector<std::string> names_;
};

TEST(RuleSetReferenceTest, FindsWhatEvaluatingEveryRuleFinds) {
  // 100 seeds, each with 12 rules and 30 tables; one Matcher serves all the tables of a seed.
  for (std::uint32_t seed = 1; seed <= 100; ++seed) {
    RandomRules random(seed);
    const std::vector<Rule> rules = random.Rules(12);
    auto compiled = RuleSet::Compile(rules);
    ASSERT_TRUE(std::holds_alternative<RuleSet>(compiled)) << std::get<RuleError>(compiled).Message();
    Matcher matcher(std::get<RuleSet>(compiled));
    for (int t = 0; t < 30; ++t) {
      const auto names = random.Table();
      std::vector<Declare> declares;
      for (const auto& [function, library] : names) declares.push_back({function, library});

      std::map<std::string, std::vector<std::uint32_t>> found;
      for (const Capability& capability : matcher.Match(declares)) found[capability.rule->name] = Declares(capability);
      Reference reference(rules, declares);
      for (const Rule& rule : rules) {
        const Outcome& expected = reference.OfRule(rule.name);
        const auto got = found.find(rule.name);
        // A rule the engine reports must be one the reference fires, and the other way round; its
        // declares must equal the reference's, in ascending order.
        ASSERT_EQ(got != found.end(), expected.fired) << "seed " << seed << ", table " << t << ", " << rule.name;
        if (expected.fired) {
          EXPECT_EQ(got->second, std::vector<std::uint32_t>(expected.declares.begin(), expected.declares.end()))
              << "seed " << seed << ", table " << t << ", " << rule.name;
        }
      }
    }
  }
}

}  // namespace
}  // namespace brasq::capabilities
