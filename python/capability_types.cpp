/*
 * Turns the capabilities found for a Result into Python Capability objects. CapabilityList copies
 * each rule's texts and keeps the declares as C++ values tied to the shared owner. It converts PE
 * imports and components to Python objects once, into tuples. BindCapability exposes these fields
 * as read-only properties that hand out new lists, and builds equality, hashing and the repr from
 * the same fields.
 */
#include "python/capability_types.h"

#include <string>
#include <vector>

#include "python/declare_row.h"
#include "python/project_types.h"

namespace brasq::python {
namespace py = pybind11;

namespace {

struct CapabilityValue {
  std::string rule;
  std::string space;
  std::vector<std::string> attack;
  std::vector<std::string> mbc;
  // Keeps the Result alive while the declares' views into its names are in use, and is passed into
  // each DeclareRow.
  std::shared_ptr<const OwnedResult> owner;
  std::vector<Declare> declares;  // views into owner's names
  py::tuple peImports;            // of PeImport
  py::tuple components;           // of Component

  // Builds a new list on each call, so changing that list leaves the capability as it was.
  py::list Declares() const {
    py::list rows;
    for (const Declare& names : declares) rows.append(py::cast(DeclareRow{owner, names}));
    return rows;
  }

  // Enough of it to hash: what tells rules and their declares apart.
  py::tuple Key() const {
    // Leaves out attack and mbc, which equality does compare. Capabilities that compare equal
    // therefore still share a key and hash alike. Declares enter as the bytes of their function
    // and library.
    py::tuple rows(declares.size());
    for (std::size_t i = 0; i < declares.size(); ++i) {
      rows[i] = py::make_tuple(py::bytes(declares[i].function), py::bytes(declares[i].library));
    }
    return py::make_tuple(py::str(rule), py::str(space), rows, peImports, components);
  }

  // Declares appear here as their Python rows, built through Declares().
  std::string Repr() const {
    return "Capability(rule=" + ReprOf(py::str(rule)) + ", namespace=" + ReprOf(py::str(space)) +
           ", attack=" + ReprOf(Texts(attack)) + ", mbc=" + ReprOf(Texts(mbc)) + ", declares=" + ReprOf(Declares()) +
           ", pe_imports=" + ReprOf(py::list(peImports)) + ", components=" + ReprOf(py::list(components)) + ")";
  }

  // A new list of str on each call, used by the properties and by the repr alike.
  static py::list Texts(const std::vector<std::string>& texts) {
    py::list list;
    for (const std::string& text : texts) list.append(py::str(text));
    return list;
  }

  friend bool operator==(const CapabilityValue& a, const CapabilityValue& b) {
    // Declares compare as C++ values; the import and component tuples use Python's own equality.
    return a.rule == b.rule && a.space == b.space && a.attack == b.attack && a.mbc == b.mbc && a.declares == b.declares &&
           a.peImports.equal(b.peImports) && a.components.equal(b.components);
  }
};

}  // namespace

py::list CapabilityList(std::span<const capabilities::Capability> found,
                        const std::shared_ptr<const OwnedResult>& owner, const capabilities::Calls& calls) {
  py::list list;
  for (const capabilities::Capability& fired : found) {
    // The declares and both tuples start empty and are filled from the rule's rows below.
    CapabilityValue value{fired.rule->name, fired.rule->space, fired.rule->attack, fired.rule->mbc,
                          owner,            {},               py::tuple(),        py::tuple()};
    py::list imports;
    py::list components;
    for (const std::uint32_t row : fired.rows) {
      // Maps each row number to the table it came from and its index in that table.
      const capabilities::RowAt at = capabilities::RowOf(calls, row);
      switch (at.source) {
        case capabilities::RowSource::Declare:
          // A declare stays a C++ value; imports and components become Python objects right away.
          value.declares.push_back(calls.declares[at.index]);
          break;
        case capabilities::RowSource::PeImport:
          imports.append(PeImportOf(calls.imports[at.index]));
          break;
        case capabilities::RowSource::Component:
          components.append(ComponentOf(calls.components[at.index]));
          break;
      }
    }
    // Frozen as tuples, so nothing done to the lists the properties hand out can change them.
    value.peImports = py::tuple(imports);
    value.components = py::tuple(components);
    // The finished value is moved into its Python object.
    list.append(py::cast(std::move(value)));
  }
  return list;
}

// No constructor is bound, so Python code cannot create a Capability directly.
void BindCapability(py::module_& module) {
  py::class_<CapabilityValue>(module, "Capability",
                              "A rule that fired on what a Result calls and uses: what that says the program\n"
                              "can do.\n\n"
                              "Capabilities compare equal when their rule's name, namespace, ATT&CK and MBC entries\n"
                              "and their declares, PE imports and components are the same.")
      .def_property_readonly(
          "rule", [](const CapabilityValue& value) { return py::str(value.rule); },
          "The rule's name, such as ``\"hollow out a new process\"``.")
      .def_property_readonly(
          "namespace", [](const CapabilityValue& value) { return py::str(value.space); },
          "The rule's namespace, such as ``\"host-interaction/process/inject\"``.")
      .def_property_readonly(
          "attack", [](const CapabilityValue& value) { return CapabilityValue::Texts(value.attack); },
          "The rule's ATT&CK entries as it writes them, such as\n"
          "``\"Defense Evasion::Process Injection::Process Hollowing [T1055.012]\"``; a new ``list`` on each use.")
      .def_property_readonly(
          "mbc", [](const CapabilityValue& value) { return CapabilityValue::Texts(value.mbc); },
          "The rule's Malware Behavior Catalog entries as it writes them; often empty.")
      .def_property_readonly("declares", &CapabilityValue::Declares,
                             "The Result's declares that made the rule true, each once, in table order: a new\n"
                             "``list`` of :class:`Declare` on each use.")
      .def_property_readonly(
          "pe_imports", [](const CapabilityValue& value) { return py::list(value.peImports); },
          "The Result's PE imports that made the rule true, each once, in table order: a new ``list`` of\n"
          ":class:`PeImport` on each use.")
      .def_property_readonly(
          "components", [](const CapabilityValue& value) { return py::list(value.components); },
          "The Result's ActiveX components that made the rule true: a new ``list`` of :class:`Component`\n"
          "on each use.")
      .def(
          "__eq__", [](const CapabilityValue& a, const CapabilityValue& b) { return a == b; }, py::is_operator())
      .def("__hash__", [](const CapabilityValue& value) { return py::hash(value.Key()); })
      .def("__repr__", &CapabilityValue::Repr);
}

}  // namespace brasq::python
