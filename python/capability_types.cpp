#include "python/capability_types.h"

#include <string>
#include <vector>

#include "python/declare_row.h"
#include "python/rule_types.h"

namespace brasq::python {
namespace py = pybind11;

namespace {

struct CapabilityValue {
  std::string rule;
  std::string space;
  std::string description;
  std::vector<std::string> attack;
  std::vector<std::string> mbc;
  std::shared_ptr<const OwnedResult> owner;
  std::vector<Declare> declares;  // views into owner's names

  py::list Declares() const {
    py::list rows;
    for (const Declare& names : declares) rows.append(py::cast(DeclareRow{owner, names}));
    return rows;
  }

  // Enough of it to hash: what tells rules and their declares apart.
  py::tuple Key() const {
    py::tuple rows(declares.size());
    for (std::size_t i = 0; i < declares.size(); ++i) {
      rows[i] = py::make_tuple(py::bytes(declares[i].function), py::bytes(declares[i].library));
    }
    return py::make_tuple(py::str(rule), py::str(space), rows);
  }

  std::string Repr() const {
    return "Capability(rule=" + ReprOf(py::str(rule)) + ", namespace=" + ReprOf(py::str(space)) +
           ", attack=" + ReprOf(AttackList(attack)) + ", mbc=" + ReprOf(MbcList(mbc)) +
           ", declares=" + ReprOf(Declares()) + ")";
  }

  friend bool operator==(const CapabilityValue& a, const CapabilityValue& b) {
    return a.rule == b.rule && a.space == b.space && a.description == b.description && a.attack == b.attack &&
           a.mbc == b.mbc && a.declares == b.declares;
  }
};

}  // namespace

py::list CapabilityList(std::span<const capabilities::Capability> found,
                        const std::shared_ptr<const OwnedResult>& owner) {
  const std::span<const Declare> declares = owner->Declares();
  py::list list;
  for (const capabilities::Capability& fired : found) {
    CapabilityValue value{
        fired.rule->name, fired.rule->space, fired.rule->description, fired.rule->attack, fired.rule->mbc, owner, {}};
    value.declares.reserve(fired.declares.size());
    for (const std::uint32_t declare : fired.declares) value.declares.push_back(declares[declare]);
    list.append(py::cast(std::move(value)));
  }
  return list;
}

void BindCapability(py::module_& module) {
  py::class_<CapabilityValue>(
      module, "Capability",
      "A rule that fired on a Result's declares: what they say the program can do.\n\n"
      "Capabilities compare equal when their rule's name, namespace, description, ATT&CK and MBC\n"
      "entries and their declares are the same.")
      .def_property_readonly(
          "rule", [](const CapabilityValue& value) { return py::str(value.rule); },
          "The rule's name, such as ``\"hollow out a new process\"``.")
      .def_property_readonly(
          "namespace", [](const CapabilityValue& value) { return py::str(value.space); },
          "The rule's namespace, such as ``\"host-interaction/process/inject\"``.")
      .def_property_readonly(
          "description", [](const CapabilityValue& value) { return py::str(value.description); },
          "What the rule says the program can do, in plain words.")
      .def_property_readonly(
          "attack", [](const CapabilityValue& value) { return AttackList(value.attack); },
          "The rule's ATT&CK entries, such as ``Attack(tactic='Defense Evasion', technique='Process\n"
          "Injection', subtechnique='Process Hollowing', id='T1055.012')``: a new ``list`` of :class:`Attack`\n"
          "on each use; empty for a building block.")
      .def_property_readonly(
          "mbc", [](const CapabilityValue& value) { return MbcList(value.mbc); },
          "The rule's Malware Behavior Catalog entries: a new ``list`` of :class:`Mbc` on each use.")
      .def_property_readonly("declares", &CapabilityValue::Declares,
                             "The Result's declares that made the rule true, each once, in table order: a new\n"
                             "``list`` of :class:`Declare` on each use.")
      .def(
          "__eq__", [](const CapabilityValue& a, const CapabilityValue& b) { return a == b; }, py::is_operator())
      .def("__hash__", [](const CapabilityValue& value) { return py::hash(value.Key()); })
      .def("__repr__", &CapabilityValue::Repr);
}

}  // namespace brasq::python
