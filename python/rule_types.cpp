/*
 * Turns a rule's catalogue entries, and the rule itself, into Python values that own copies of
 * their strings. EntryList reads each ATT&CK or MBC entry string through the catalogue readers
 * into four parts and wraps it as an Attack or Mbc value. BindEntry gives both classes the same
 * read-only parts, string form, equality, hash and repr; only the part names passed in differ.
 * RuleObject copies the fields a rule shows into a RuleValue, and the Rule class exposes them,
 * building its attack and mbc lists anew on each access.
 */
#include "python/rule_types.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capabilities/catalog_ids.h"
#include "python/declare_row.h"

namespace brasq::python {
namespace py = pybind11;

namespace {

// One catalogue entry: the text the rule writes, and its four parts.
struct EntryValue {
  // The entry exactly as the rule wrote it; it alone feeds __str__ and __hash__.
  std::string text;
  // In the order of kAttackParts or kMbcParts, which BindEntry pairs with these by index to name
  // the properties.
  std::array<std::string, 4> parts;

  // Equal when the text and all four parts match; the parts are read from the text, so equal text
  // gives equal parts and hashing the text alone agrees with this.
  friend bool operator==(const EntryValue&, const EntryValue&) = default;
};

// Two distinct types over one layout, so that pybind11 can register Attack and Mbc as separate
// Python classes.
struct AttackValue : EntryValue {};
struct MbcValue : EntryValue {};

// The property names, index for index with the parts AttackParts and MbcParts fill; __repr__
// writes them too.
constexpr std::array<const char*, 4> kAttackParts = {"tactic", "technique", "subtechnique", "id"};
constexpr std::array<const char*, 4> kMbcParts = {"objective", "behavior", "method", "id"};

std::array<std::string, 4> Strings(std::string_view a, std::string_view b, std::string_view c, std::string_view d) {
  return {std::string(a), std::string(b), std::string(c), std::string(d)};
}

// An ATT&CK entry's four parts as owned strings, or nullopt when the reader rejects the entry.
std::optional<std::array<std::string, 4>> AttackParts(std::string_view entry) {
  const auto read = capabilities::ReadAttackEntry(entry);
  if (!read) return std::nullopt;
  return Strings(read->tactic, read->technique, read->subtechnique, read->id);
}

std::optional<std::array<std::string, 4>> MbcParts(std::string_view entry) {
  const auto read = capabilities::ReadMbcEntry(entry);
  if (!read) return std::nullopt;
  return Strings(read->objective, read->behavior, read->method, read->id);
}

// A rule set holds only well-formed entries, so each reads into its parts.
template <typename Value>
py::list EntryList(const std::vector<std::string>& entries,
                   std::optional<std::array<std::string, 4>> (*read)(std::string_view)) {
  py::list list;
  for (const std::string& entry : entries) {
    // An entry the reader rejects is dropped, so the list can be shorter than `entries`; the order
    // of those kept is theirs.
    if (auto parts = read(entry)) list.append(py::cast(Value{{entry, std::move(*parts)}}));
  }
  return list;
}

// A path of the system's bytes, decoded as os.fsdecode does.
py::object FileNameText(const std::string& path) {
  // The decoder returns a new reference, so it is stolen rather than borrowed.
  return py::reinterpret_steal<py::object>(
      PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size())));
}

struct RuleValue {
  capabilities::Rule rule;  // without its features, which Python does not show

  // Each field is given as ReprOf of a str; the file is first decoded from its bytes, as
  // os.fsdecode would.
  std::string Repr() const {
    return "Rule(name=" + ReprOf(py::str(rule.name)) + ", namespace=" + ReprOf(py::str(rule.space)) +
           ", file=" + ReprOf(FileNameText(rule.file)) + ")";
  }
};

template <typename Value>
void BindEntry(py::module_& module, const char* name, const std::array<const char*, 4>& parts, const char* doc) {
  auto bound = py::class_<Value>(module, name, doc);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The index is captured by value, so each property keeps its own i after the loop moves on.
    bound.def_property_readonly(parts[i], [i](const Value& value) { return py::str(value.parts[i]); });
  }
  // __hash__ hashes the text as a Python str, so an entry hashes as str(entry) does.
  bound.def("__str__", [](const Value& value) { return py::str(value.text); })
      .def(
          "__eq__", [](const Value& a, const Value& b) { return a == b; }, py::is_operator())
      .def("__hash__", [](const Value& value) { return py::hash(py::str(value.text)); })
      .def("__repr__", [name, parts](const Value& value) {
        // Writes the class name, then each part as NAME=repr, joined by ", ", in property order.
        std::string repr = std::string(name) + "(";
        for (std::size_t i = 0; i < parts.size(); ++i) {
          if (i > 0) repr += ", ";
          repr += std::string(parts[i]) + "=" + ReprOf(py::str(value.parts[i]));
        }
        return repr + ")";
      });
}

}  // namespace

py::list AttackList(const std::vector<std::string>& entries) { return EntryList<AttackValue>(entries, AttackParts); }

py::list MbcList(const std::vector<std::string>& entries) { return EntryList<MbcValue>(entries, MbcParts); }

// Copies field by field rather than the whole rule, so the features stay empty in the copy; the
// value owns its strings and outlives the rule set.
py::object RuleObject(const capabilities::Rule& rule) {
  RuleValue value;
  value.rule.name = rule.name;
  value.rule.space = rule.space;
  value.rule.description = rule.description;
  value.rule.attack = rule.attack;
  value.rule.mbc = rule.mbc;
  value.rule.file = rule.file;
  value.rule.line = rule.line;
  value.rule.builtin = rule.builtin;
  return py::cast(std::move(value));
}

void BindRuleTypes(py::module_& module) {
  BindEntry<AttackValue>(module, "Attack", kAttackParts,
                         "One ATT&CK entry of a rule, read from ``Tactic::Technique[::Sub-technique] [ID]``:\n"
                         "``tactic``, ``technique``, ``subtechnique`` (``\"\"`` for a technique's entry) and ``id``\n"
                         "(``\"T1055.012\"``); ``str()`` gives the entry as the rule writes it.");
  BindEntry<MbcValue>(
      module, "Mbc", kMbcParts,
      "One Malware Behavior Catalog entry of a rule, read from ``Objective::Behavior[::Method] [ID]``:\n"
      "``objective``, ``behavior``, ``method`` (``\"\"`` when it names none) and ``id``\n"
      "(``\"B0001.008\"``, ``\"C0018\"``); ``str()`` gives the entry as the rule writes it.");
  // __eq__ compares the copied rules, with their features empty on both sides, while __hash__ uses
  // name and file only; rules equal in every field share those two, so the hash agrees with
  // equality.
  py::class_<RuleValue>(module, "Rule",
                        "A rule of a :class:`Rules`, as iterating over it gives them: what the command line's\n"
                        "``--list-rules`` shows of it.")
      .def_property_readonly(
          "name", [](const RuleValue& value) { return py::str(value.rule.name); },
          "The rule's name, unique in its set.")
      .def_property_readonly(
          "namespace", [](const RuleValue& value) { return py::str(value.rule.space); }, "The rule's namespace.")
      .def_property_readonly(
          "description", [](const RuleValue& value) { return py::str(value.rule.description); },
          "What the rule says a program that it fires on can do, in plain words.")
      .def_property_readonly(
          "attack", [](const RuleValue& value) { return AttackList(value.rule.attack); },
          "The rule's ATT&CK entries: a new ``list`` of :class:`Attack` on each use.")
      .def_property_readonly(
          "mbc", [](const RuleValue& value) { return MbcList(value.rule.mbc); },
          "The rule's Malware Behavior Catalog entries: a new ``list`` of :class:`Mbc` on each use.")
      .def_property_readonly(
          "file", [](const RuleValue& value) { return FileNameText(value.rule.file); },
          "The file the rule was read from: the path given, or ``rules/NAME.yml`` for a built-in rule.")
      .def_property_readonly(
          "builtin", [](const RuleValue& value) { return value.rule.builtin; }, "Whether it is a built-in rule.")
      .def(
          "__eq__", [](const RuleValue& a, const RuleValue& b) { return a.rule == b.rule; }, py::is_operator())
      .def("__hash__",
           [](const RuleValue& value) { return py::hash(py::make_tuple(value.rule.name, value.rule.file)); })
      .def("__repr__", &RuleValue::Repr);
}

}  // namespace brasq::python
