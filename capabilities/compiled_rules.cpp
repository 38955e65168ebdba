#include "capabilities/compiled_rules.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <utility>

#include "capabilities/builtin_rules.h"
#include "capabilities/control_character.h"
#include "capabilities/rule_limits.h"
#include "platform/utf8.h"

namespace brasq::capabilities {
namespace {

// The header's fixed part after the magic: the format and the version's length.
constexpr std::size_t kFormatBytes = 4 + 4;
// After the version: the body's length and its checksum.
constexpr std::size_t kBodyFieldsBytes = 8 + 8;

// The fewest bytes of each kind of record, by which a count is checked
// against the bytes left before anything is made for it.
constexpr std::size_t kTextBytes = 4;  // its length, with no byte
constexpr std::size_t kNodeBytes = 1 + 4 + 4 + kTextBytes + 4;
constexpr std::size_t kExampleBytes = 1 + 4 + 4;
// File, line, name, namespace, description, built in, three lists, the
// node count, a node, the example count.
constexpr std::size_t kRuleBytes = 4 * kTextBytes + 4 + 1 + 3 * 4 + 4 + kNodeBytes + 4;

// "1 byte", "2 bytes".
std::string Bytes(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

std::uint64_t Checksum(std::string_view bytes) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (const char byte : bytes) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001B3ULL;
  }
  return hash;
}

class BodyWriter {
 public:
  void Number(std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  void U8(std::uint8_t value) { Number(value, 1); }
  void U32(std::uint64_t value) { Number(value, 4); }
  void Text(std::string_view text) {
    U32(text.size());
    out_.append(text);
  }
  void Texts(std::span<const std::string> texts) {
    U32(texts.size());
    for (const std::string& text : texts) Text(text);
  }
  void Nodes(const RuleNode& node) {
    U8(static_cast<std::uint8_t>(node.kind));
    U32(node.atLeast);
    U32(node.children.size());
    Text(node.text);
    U32(static_cast<std::uint32_t>(node.line));
    for (const RuleNode& child : node.children) Nodes(child);
  }
  void Rule(const capabilities::Rule& rule) {
    Text(rule.file);
    U32(static_cast<std::uint32_t>(rule.line));
    Text(rule.name);
    Text(rule.space);
    Text(rule.description);
    U8(rule.builtin ? 1 : 0);
    Texts(rule.attack);
    Texts(rule.mbc);
    Texts(rule.references);
    U32(NodeCount(rule.features));
    Nodes(rule.features);
    U32(rule.examples.size());
    for (const RuleExample& example : rule.examples) {
      U8(example.fires ? 1 : 0);
      U32(static_cast<std::uint32_t>(example.line));
      U32(2 * example.declares.size());
      for (const RuleExample::Named& named : example.declares) {
        Text(named.function);
        Text(named.library);
      }
    }
  }
  std::string Take() { return std::move(out_); }

 private:
  static std::size_t NodeCount(const RuleNode& node) {
    std::size_t count = 1;
    for (const RuleNode& child : node.children) count += NodeCount(child);
    return count;
  }

  std::string out_;
};

// Thrown inside the reader only: what is wrong with the body.
struct Damage {
  std::string what;
};

// The body read front to back, each read checked against the bytes left.
class BodyReader {
 public:
  explicit BodyReader(std::string_view body) : left_(body) {}

  std::vector<Rule> Rules() {
    const std::size_t count = Count(kRuleBytes, SIZE_MAX, "rules");
    std::vector<Rule> rules;
    rules.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      rule_ = i + 1;
      rules.push_back(NextRule());
    }
    if (!left_.empty()) throw Damage{"it goes on " + Bytes(left_.size()) + " past its last rule"};
    return rules;
  }

 private:
  std::uint64_t Number(int bytes) {
    if (left_.size() < static_cast<std::size_t>(bytes)) throw Damage{RuleWhat() + "runs past the end of the file"};
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint64_t{static_cast<unsigned char>(left_[i])} << (8 * i);
    left_.remove_prefix(static_cast<std::size_t>(bytes));
    return value;
  }
  std::uint32_t U32() { return static_cast<std::uint32_t>(Number(4)); }

  bool Flag(std::string_view what) {
    const std::uint64_t value = Number(1);
    if (value > 1) throw Damage{RuleWhat() + std::string(what) + " is " + std::to_string(value) + ", not 0 or 1"};
    return value == 1;
  }

  int Line() {
    const std::uint32_t line = U32();
    if (line > INT_MAX) throw Damage{RuleWhat() + "line " + std::to_string(line) + " is out of range"};
    return static_cast<int>(line);
  }

  // A count of records of at least `least` bytes each, at most `most`.
  std::size_t Count(std::size_t least, std::size_t most, std::string_view what) {
    const std::uint32_t count = U32();
    if (count > most) {
      throw Damage{RuleWhat() + "holds " + std::to_string(count) + " " + std::string(what) + ", more than " +
                   std::to_string(most)};
    }
    if (count > left_.size() / least) {
      throw Damage{RuleWhat() + "counts " + std::to_string(count) + " " + std::string(what) +
                   ", more than its bytes can hold"};
    }
    return count;
  }

  // A text as stored, a view into the body; all of a rule's texts within
  // kMaxRuleTextBytes. The path a rule was read from is such a text: on
  // POSIX it is the path's own bytes, which need not be UTF-8.
  std::string_view RawText(std::string_view what) {
    const std::uint32_t size = U32();
    if (size > left_.size()) throw Damage{RuleWhat() + std::string(what) + " runs past the end of the file"};
    const std::string_view text = left_.substr(0, size);
    left_.remove_prefix(size);
    textBytes_ += size;
    if (textBytes_ > kMaxRuleTextBytes) {
      throw Damage{RuleWhat() + "texts come to more than " + std::to_string(kMaxRuleTextBytes >> 20) + " MiB"};
    }
    return text;
  }
  // Any other text: UTF-8, as a rule file's texts are.
  std::string_view Text(std::string_view what) {
    const std::string_view text = RawText(what);
    // Most texts are ASCII, which needs no decoding to be UTF-8.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
    if (!ascii && Utf8FromBytes(text) != text) throw Damage{RuleWhat() + std::string(what) + " is not UTF-8"};
    return text;
  }
  std::string_view Name(std::string_view what) {
    const std::string_view name = Text(what);
    if (const auto control = FirstControl(name, false)) {
      throw Damage{RuleWhat() + std::string(what) + " holds a control character (" + control->code + ")"};
    }
    return name;
  }
  std::span<const std::string_view> Texts(std::vector<std::string_view>& into, std::string_view what) {
    into.resize(Count(kTextBytes, SIZE_MAX, what));
    for (std::string_view& text : into) text = Text(what);
    return into;
  }

  // The rule a fault is in, when it is in one.
  std::string RuleWhat() const { return rule_ == 0 ? std::string() : "rule " + std::to_string(rule_) + ": "; }

  Rule NextRule() {
    textBytes_ = 0;
    BuiltinRule stored;
    stored.file = RawText("its file");
    stored.line = Line();
    stored.name = Name("its name");
    stored.space = Name("its namespace");
    stored.description = Text("its description");
    const bool builtin = Flag("whether it is built in");
    stored.attack = Texts(attack_, "att&ck entries");
    stored.mbc = Texts(mbc_, "mbc entries");
    stored.references = Texts(references_, "references");
    nodes_.resize(Count(kNodeBytes, kMaxRuleNodes, "nodes"));
    if (nodes_.empty()) throw Damage{RuleWhat() + "holds no node"};
    for (BuiltinNode& node : nodes_) {
      const std::uint64_t kind = Number(1);
      if (kind > static_cast<std::uint64_t>(NodeKind::Component)) {
        throw Damage{RuleWhat() + "a node is of kind " + std::to_string(kind) + ", which no node is"};
      }
      node.kind = static_cast<NodeKind>(kind);
      node.atLeast = U32();
      node.childCount = U32();
      node.text = Text("a node's text");
      node.line = Line();
    }
    CheckTree();
    stored.nodes = nodes_;
    ReadExamples();
    stored.examples = examples_;
    return RuleOf(stored, builtin);
  }

  // The nodes are one tree in preorder, each node followed by its children,
  // no deeper than kMaxRuleDepth: as RuleOf walks them.
  void CheckTree() {
    std::vector<std::uint32_t>& pending = pending_;  // for each node above the next one, its children to come
    pending.clear();
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      if (i > 0 && pending.empty()) throw Damage{RuleWhat() + "holds nodes after its tree"};
      if (!pending.empty()) --pending.back();
      if (pending.size() >= static_cast<std::size_t>(kMaxRuleDepth)) {
        throw Damage{RuleWhat() + "nodes nest more than " + std::to_string(kMaxRuleDepth) + " deep"};
      }
      if (nodes_[i].childCount > 0) pending.push_back(nodes_[i].childCount);
      while (!pending.empty() && pending.back() == 0) pending.pop_back();
    }
    if (!pending.empty()) throw Damage{RuleWhat() + "its tree lacks nodes"};
  }

  void ReadExamples() {
    struct Place {
      std::size_t first;
      std::size_t count;
    };
    examples_.resize(Count(kExampleBytes, kMaxRuleExamples, "examples"));
    std::vector<Place> places(examples_.size());
    exampleNames_.clear();
    for (std::size_t i = 0; i < examples_.size(); ++i) {
      examples_[i].fires = Flag("whether an example fires");
      examples_[i].line = Line();
      const std::size_t count = Count(kTextBytes, SIZE_MAX, "example names");
      if (count % 2 != 0) throw Damage{RuleWhat() + "an example holds a function without its library"};
      places[i] = {exampleNames_.size(), count};
      for (std::size_t n = 0; n < count; ++n) exampleNames_.push_back(Text("an example's name"));
    }
    // The names' places are known only once all are read, the vector grown.
    for (std::size_t i = 0; i < examples_.size(); ++i) {
      examples_[i].names = std::span(exampleNames_).subspan(places[i].first, places[i].count);
    }
  }

  std::string_view left_;
  std::size_t rule_ = 0;  // the rule being read, from 1
  std::size_t textBytes_ = 0;
  // One rule's parts in the table's form, reused from rule to rule.
  std::vector<std::string_view> attack_;
  std::vector<std::string_view> mbc_;
  std::vector<std::string_view> references_;
  std::vector<BuiltinNode> nodes_;
  std::vector<std::uint32_t> pending_;
  std::vector<BuiltinExample> examples_;
  std::vector<std::string_view> exampleNames_;
};

std::uint64_t LittleEndian(std::string_view bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) value |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return value;
}

}  // namespace

bool IsCompiledRules(std::string_view bytes) { return bytes.starts_with(kCompiledRulesMagic); }

std::string WriteCompiledRules(std::span<const Rule> rules, std::string_view version) {
  BodyWriter body;
  body.U32(rules.size());
  for (const Rule& rule : rules) body.Rule(rule);
  const std::string bodyBytes = body.Take();
  version = version.substr(0, kMaxCompiledVersionBytes);
  BodyWriter head;
  head.Number(kCompiledRulesFormat, 4);
  head.Text(version);
  head.Number(bodyBytes.size(), 8);
  head.Number(Checksum(bodyBytes), 8);
  return std::string(kCompiledRulesMagic) + head.Take() + bodyBytes;
}

std::variant<std::vector<Rule>, RuleError> ReadCompiledRules(std::string_view bytes, std::string_view file) {
  const std::string name(file);
  const auto fault = [&name](std::string what) { return RuleError{name, 0, std::move(what)}; };
  if (!IsCompiledRules(bytes)) return fault("is no compiled rule file");
  if (bytes.size() > kMaxCompiledRuleFileBytes) {
    return fault("is larger than " + std::to_string(kMaxCompiledRuleFileBytes >> 20) + " MiB");
  }
  const auto cutShort = [&] { return fault("is a compiled rule file cut short (" + Bytes(bytes.size()) + ")"); };
  std::string_view rest = bytes.substr(kCompiledRulesMagic.size());
  if (rest.size() < kFormatBytes) return cutShort();
  const std::uint64_t format = LittleEndian(rest.substr(0, 4));
  const std::uint64_t versionBytes = LittleEndian(rest.substr(4, 4));
  rest.remove_prefix(kFormatBytes);
  if (versionBytes > kMaxCompiledVersionBytes) return fault("is a damaged compiled rule file: its version is too long");
  if (rest.size() < versionBytes) return cutShort();
  const std::string version = Utf8FromBytes(rest.substr(0, versionBytes));
  rest.remove_prefix(versionBytes);
  if (format != kCompiledRulesFormat) {
    return fault("is a compiled rule file of format " + std::to_string(format) + ", written by version " +
                 Quoted(version) + "; this version reads format " + std::to_string(kCompiledRulesFormat) +
                 ": compile its rules again");
  }
  if (rest.size() < kBodyFieldsBytes) return cutShort();
  const std::uint64_t bodyBytes = LittleEndian(rest.substr(0, 8));
  const std::uint64_t checksum = LittleEndian(rest.substr(8, 8));
  rest.remove_prefix(kBodyFieldsBytes);
  if (rest.size() < bodyBytes) {
    return fault("is a compiled rule file cut short (" + Bytes(bytes.size()) + " of the " +
                 std::to_string(bytes.size() - rest.size() + bodyBytes) + " written)");
  }
  if (rest.size() > bodyBytes) {
    return fault("is a damaged compiled rule file: it goes on " + Bytes(rest.size() - bodyBytes) + " past its end");
  }
  if (Checksum(rest) != checksum) {
    return fault("is a damaged compiled rule file: its bytes do not match their checksum");
  }
  try {
    return BodyReader(rest).Rules();
  } catch (const Damage& damage) {
    return fault("is a damaged compiled rule file: " + damage.what);
  }
}

}  // namespace brasq::capabilities
