#include "capabilities/rule_reader.h"

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "capabilities/control_character.h"
#include "capabilities/rule_checks.h"
#include "capabilities/rule_files.h"
#include "platform/utf8.h"

namespace brasq::capabilities {
namespace {

// Thrown inside the reader only: the first fault, at its line.
struct Fault {
  int line = 0;
  std::string what;
};

int LineOf(const YAML::Node& node, int otherwise) {
  const YAML::Mark mark = node.Mark();
  return mark.is_null() ? otherwise : mark.line + 1;
}

// The leaf a key names, if it names one.
std::optional<NodeKind> LeafKind(std::string_view key) {
  if (key == "api") return NodeKind::Api;
  if (key == "library") return NodeKind::Library;
  if (key == "match") return NodeKind::Match;
  if (key == "component") return NodeKind::Component;
  return std::nullopt;
}

// "N or more": N, when `key` reads so.
std::optional<std::uint32_t> AtLeastCount(std::string_view key) {
  constexpr std::string_view kSuffix = " or more";
  constexpr std::size_t kMostDigits = 6;
  if (!key.ends_with(kSuffix)) return std::nullopt;
  const std::string_view digits = key.substr(0, key.size() - kSuffix.size());
  if (digits.empty() || digits.size() > kMostDigits) return std::nullopt;
  std::uint32_t count = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return count;
}

// The features of the public capability-rule format for code analysis that
// a declare table cannot show: strings, numbers, instructions, sections, the
// scopes of functions and blocks, counts ... A rule that uses one is skipped.
bool IsForeignFeature(std::string_view key) {
  static constexpr std::string_view kFeatures[] = {"string",       "substring",     "regex",         "bytes",
                                                   "number",       "offset",        "mnemonic",      "characteristic",
                                                   "export",       "import",        "section",       "function-name",
                                                   "os",           "arch",          "format",        "namespace",
                                                   "class",        "property",      "property/read", "property/write",
                                                   "com/class",    "com/interface", "instruction",   "basic block",
                                                   "function",     "call",          "thread",        "process",
                                                   "span of calls"};
  for (const std::string_view feature : kFeatures) {
    if (key == feature) return true;
  }
  for (const std::string_view prefix : {"operand[", "count(", "number/", "offset/"}) {
    if (key.starts_with(prefix)) return true;
  }
  return false;
}

// Meta keys kept by other tools' rules, which say nothing that matching a
// declare table uses: authors, the scopes of code analysis (in older files
// one "scope"), whether a rule is a library rule, and malware-analysis
// conclusions ("maec/...").
bool IsIgnoredMetaKey(std::string_view key) {
  return key == "authors" || key == "scopes" || key == "scope" || key == "lib" || key.starts_with("maec/");
}

class Reader {
 public:
  explicit Reader(std::string_view file) : file_(file) {}

  Rule Read(const YAML::Node& document) {
    const auto top = Entries(document, "a rule file", 1);
    for (const Entry& entry : top) {
      if (entry.name != "rule") throw Fault{entry.line, "a rule file holds 'rule:' alone"};
    }
    if (top.empty()) throw Fault{1, "a rule file holds 'rule:' alone"};
    Rule rule;
    rule.file = file_;
    rule.line = top[0].line;

    const YAML::Node* meta = nullptr;
    const YAML::Node* features = nullptr;
    const auto parts = Entries(top[0].value, "'rule'", rule.line);
    for (const Entry& part : parts) {
      if (part.name == "meta") {
        meta = &part.value;
      } else if (part.name == "features") {
        features = &part.value;
      } else {
        throw Fault{part.line, "unknown key " + Quoted(part.name) + " in 'rule' (it holds 'meta' and 'features')"};
      }
    }
    if (meta == nullptr) throw Fault{rule.line, "rule has no 'meta'"};
    if (features == nullptr) throw Fault{rule.line, "rule has no 'features'"};
    ReadMeta(*meta, rule);

    if (!features->IsSequence() || features->size() != 1) {
      throw Fault{LineOf(*features, rule.line), "features holds exactly one node"};
    }
    rule.features = ReadNode((*features)[0], 1, LineOf(*features, rule.line));
    rule.unsupported = unsupported_;
    return rule;
  }

 private:
  struct Entry {
    std::string name;
    YAML::Node value;
    int line = 0;
  };

  // The keys and values of a mapping, each key text given once.
  std::vector<Entry> Entries(const YAML::Node& node, std::string_view what, int line) {
    line = LineOf(node, line);
    if (!node.IsMap()) throw Fault{line, std::string(what) + " is not a mapping"};
    std::vector<Entry> entries;
    std::set<std::string, std::less<>> seen;
    for (const auto& pair : node) {
      const int keyLine = LineOf(pair.first, line);
      if (!pair.first.IsScalar()) throw Fault{keyLine, "a key of " + std::string(what) + " is not text"};
      std::string name = Text(pair.first, "a key of " + std::string(what), keyLine);
      if (!seen.insert(name).second) throw Fault{keyLine, Quoted(name) + " is given twice"};
      entries.push_back({std::move(name), pair.second, keyLine});
    }
    return entries;
  }

  // Every text the rule takes passes here, so that their total is bounded
  // before any is copied.
  std::string Text(const YAML::Node& node, std::string_view what, int line) {
    line = LineOf(node, line);
    if (!node.IsScalar()) throw Fault{line, std::string(what) + " is not text"};
    const std::string& text = node.Scalar();
    textBytes_ += text.size();
    if (textBytes_ > kMaxRuleTextBytes) {
      throw Fault{line, "the rule's texts come to more than " + std::to_string(kMaxRuleTextBytes >> 20) +
                            " MiB (an alias counted each time it is used)"};
    }
    return text;
  }

  // A name or namespace: shown in records and terminals, and told apart from
  // others, so it holds no control character (an escape in quotes can write one).
  std::string Name(const YAML::Node& node, std::string_view what, int line) {
    std::string name = Text(node, what, line);
    if (const auto control = FirstControl(name, false)) {
      throw Fault{LineOf(node, line), std::string(what) + " holds a control character (" + control->code + ")"};
    }
    return name;
  }

  std::vector<std::string> Texts(const YAML::Node& node, std::string_view what, int line) {
    if (node.IsNull()) return {};
    if (!node.IsSequence()) throw Fault{LineOf(node, line), std::string(what) + " is not a list"};
    std::vector<std::string> texts;
    for (const YAML::Node& item : node) texts.push_back(Text(item, "an entry of " + std::string(what), line));
    return texts;
  }

  void ReadMeta(const YAML::Node& meta, Rule& rule) {
    bool named = false;
    for (const Entry& entry : Entries(meta, "'meta'", rule.line)) {
      const std::string what = Quoted(entry.name);
      if (entry.name == "name") {
        rule.name = Name(entry.value, what, entry.line);
        named = true;
      } else if (entry.name == "namespace") {
        rule.space = Name(entry.value, what, entry.line);
      } else if (entry.name == "description") {
        rule.description = Text(entry.value, what, entry.line);
      } else if (entry.name == "att&ck") {
        rule.attack = Texts(entry.value, what, entry.line);
      } else if (entry.name == "mbc") {
        rule.mbc = Texts(entry.value, what, entry.line);
      } else if (entry.name == "references") {
        rule.references = Texts(entry.value, what, entry.line);
      } else if (entry.name == "examples") {
        // Other tools' rule files list sample files here: only a mapping is ours.
        if (entry.value.IsMap()) rule.examples = Examples(entry.value, entry.line);
      } else if (!IsIgnoredMetaKey(entry.name)) {
        throw Fault{entry.line, "unknown meta key " + what};
      }
    }
    if (!named) throw Fault{LineOf(meta, rule.line), "rule has no name"};
  }

  // meta.examples: {fires: [TEXT...], misses: [TEXT...]}, each text a
  // declare set, a line "FUNCTION LIBRARY" a declare.
  std::vector<RuleExample> Examples(const YAML::Node& node, int line) {
    std::vector<RuleExample> examples;
    const std::vector<Entry> entries = Entries(node, "'examples'", line);
    for (const bool fires : {true, false}) {
      for (const Entry& entry : entries) {
        if (entry.name != "fires" && entry.name != "misses") {
          throw Fault{entry.line,
                      "unknown key " + Quoted(entry.name) + " in 'examples' (it holds 'fires' and 'misses')"};
        }
        if ((entry.name == "fires") != fires) continue;
        if (!entry.value.IsSequence())
          throw Fault{LineOf(entry.value, entry.line), Quoted(entry.name) + " is not a list"};
        for (const YAML::Node& item : entry.value) {
          const int itemLine = LineOf(item, entry.line);
          if (examples.size() == kMaxRuleExamples) {
            throw Fault{itemLine, "a rule gives more than " + std::to_string(kMaxRuleExamples) + " examples"};
          }
          examples.push_back({fires, ExampleDeclares(Text(item, "an example", itemLine), itemLine), itemLine});
        }
      }
    }
    return examples;
  }

  static std::vector<RuleExample::Named> ExampleDeclares(std::string_view text, int line) {
    constexpr std::string_view kBlank = " \t";
    std::vector<RuleExample::Named> declares;
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      std::string_view row = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      const std::size_t first = row.find_first_not_of(kBlank);
      if (first == std::string_view::npos) continue;
      row = row.substr(first, row.find_last_not_of(kBlank) + 1 - first);
      const std::size_t gap = row.find_first_of(kBlank);
      if (gap == std::string_view::npos) {
        throw Fault{line, "example line " + Quoted(row) + " is not 'FUNCTION LIBRARY'"};
      }
      declares.push_back(
          {std::string(row.substr(0, gap)), std::string(row.substr(row.find_first_not_of(kBlank, gap)))});
    }
    if (declares.empty()) throw Fault{line, "an example holds no declare"};
    return declares;
  }

  RuleNode ReadNode(const YAML::Node& yaml, int depth, int line) {
    line = LineOf(yaml, line);
    // Deeper than a rule may nest, or larger than one may be: checked here,
    // before the tree is built, since aliases can make it endless.
    if (depth > kMaxRuleDepth) throw Fault{line, "nodes nest more than " + std::to_string(kMaxRuleDepth) + " deep"};
    if (++nodes_ > kMaxRuleNodes) throw Fault{line, "rule holds more than " + std::to_string(kMaxRuleNodes) + " nodes"};
    auto entries = Entries(yaml, "a node", line);
    // Other tools' rules may describe a feature beside it: read as a text, and passed over.
    std::erase_if(entries, [this](const Entry& entry) {
      if (entry.name != kDescription) return false;
      Text(entry.value, "'description'", entry.line);
      return true;
    });
    if (entries.size() != 1) throw Fault{line, "a node is a mapping of one key, such as 'and:' or 'api:'"};
    const Entry& entry = entries[0];
    RuleNode node;
    node.line = line;
    if (const auto leaf = LeafKind(entry.name)) {
      node.kind = *leaf;
      node.text = Text(entry.value, Quoted(entry.name), line);
      return node;
    }
    if (IsForeignFeature(entry.name)) {
      // Another tool's feature: the rule is read on, and left out by its set.
      if (!unsupported_) unsupported_ = Rule::Unsupported{entry.name, entry.line};
      node.kind = NodeKind::Optional;
      return node;
    }
    if (entry.name == "and") {
      node.kind = NodeKind::And;
    } else if (entry.name == "or") {
      node.kind = NodeKind::Or;
    } else if (entry.name == "not") {
      node.kind = NodeKind::Not;
    } else if (entry.name == "optional") {
      node.kind = NodeKind::Optional;
    } else if (const auto count = AtLeastCount(entry.name)) {
      node.kind = NodeKind::AtLeast;
      node.atLeast = *count;
    } else {
      throw Fault{entry.line, "unknown node " + Quoted(entry.name) +
                                  " (nodes: and, or, not, optional, N or more; leaves: api, library, match, component)"};
    }
    if (!entry.value.IsSequence())
      throw Fault{LineOf(entry.value, line), Quoted(entry.name) + " is not a list of nodes"};
    for (const YAML::Node& child : entry.value) {
      // "- description: TEXT" among the children describes the node, as other tools' rules write it.
      if (IsDescription(child)) {
        Text(child.begin()->second, "'description'", LineOf(child, line));
        continue;
      }
      node.children.push_back(ReadNode(child, depth + 1, line));
    }
    return node;
  }

  static bool IsDescription(const YAML::Node& node) {
    return node.IsMap() && node.size() == 1 && node.begin()->first.IsScalar() &&
           node.begin()->first.Scalar() == kDescription;
  }

  static constexpr std::string_view kDescription = "description";
  std::optional<Rule::Unsupported> unsupported_;
  std::string file_;
  std::size_t nodes_ = 0;
  std::size_t textBytes_ = 0;
};

// Takes a parse's events and keeps none.
class IgnoredEvents final : public YAML::EventHandler {
 public:
  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override {}
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnSequenceEnd() override {}
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnMapEnd() override {}
};

// Whether a line begins with a document marker ("---" or "..."): a YAML
// stream without one holds one document at most.
bool HoldsDocumentMarker(std::string_view bytes) {
  for (std::size_t start = 0; start < bytes.size();) {
    const std::string_view begins = bytes.substr(start, 3);
    if (begins == "---" || begins == "...") return true;
    const std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return false;
}

// Whether a document follows the first. Asked of the parser one document at a
// time, not through LoadAll, which in yaml-cpp 0.7 never ends on some broken
// input (a stray ","): it takes documents while the parser says there are more.
// The text is parsed again only where a marker could begin a second document:
// the parse is most of the time a rule file takes to read.
bool HoldsSecondDocument(const std::string& bytes) {
  if (!HoldsDocumentMarker(bytes)) return false;
  std::istringstream stream(bytes);
  YAML::Parser parser(stream);
  IgnoredEvents ignored;
  return parser.HandleNextDocument(ignored) && parser.HandleNextDocument(ignored);
}

// `text` with each carriage return that no line feed follows made a line feed:
// yaml-cpp reads such a file as one line. Lines end so in old Mac files.
std::string WithLineFeeds(std::string_view text) {
  std::string bytes(text);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) bytes[i] = '\n';
  }
  return bytes;
}

int LineAt(std::string_view bytes, std::size_t offset) {
  return 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

}  // namespace

bool ReadsYamlRuleFiles() { return true; }

std::variant<Rule, RuleError> ReadRule(std::string_view text, std::string_view file) {
  const std::string name(file);
  if (text.size() > kMaxRuleFileBytes) {
    return RuleError{name, 0, "is larger than " + std::to_string(kMaxRuleFileBytes >> 10) + " KiB"};
  }
  const std::string bytes = WithLineFeeds(text);
  // Names and entries go into UTF-8 records and Python's str as they are
  // written, and yaml-cpp passes any byte through.
  if (const std::string valid = Utf8FromBytes(bytes); valid != bytes) {
    const auto bad = std::mismatch(bytes.begin(), bytes.end(), valid.begin(), valid.end()).first;
    return RuleError{name, LineAt(bytes, static_cast<std::size_t>(bad - bytes.begin())),
                     "holds bytes that are not UTF-8"};
  }
  // YAML allows no control character in a file but tab and line ends, and
  // yaml-cpp reads some as it should not (a NUL as a backslash in plain text).
  if (const auto control = FirstControl(bytes, true)) {
    return RuleError{name, LineAt(bytes, control->at), "holds a control character (" + control->code + ")"};
  }
  try {
    const YAML::Node document = YAML::Load(bytes);
    if (document.IsNull()) return RuleError{name, 0, "holds no rule"};
    Rule rule = Reader(file).Read(document);
    if (HoldsSecondDocument(bytes)) return RuleError{name, 0, "holds more than one YAML document"};
    return rule;
  } catch (const Fault& fault) {
    return RuleError{name, fault.line, fault.what};
  } catch (const YAML::DeepRecursion& error) {
    // yaml-cpp's own guard, met before the reader's on a deeper text.
    return RuleError{name, error.mark.is_null() ? 0 : error.mark.line + 1,
                     "nodes nest more than " + std::to_string(kMaxRuleDepth) + " deep"};
  } catch (const YAML::Exception& error) {
    return RuleError{name, error.mark.is_null() ? 0 : error.mark.line + 1, "YAML: " + error.msg};
  } catch (const std::exception& error) {
    return RuleError{name, 0, std::string("cannot be read: ") + error.what()};
  }
}

}  // namespace brasq::capabilities
