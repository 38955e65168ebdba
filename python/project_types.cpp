/*
 * Builds the Python value classes PeImport, ProjectObject, Component and Project from the analysis
 * structs, each a plain struct of Python objects bound read-only. Every fact the source lacks
 * becomes None. Names go through NameText and component strings through ComponentText. One
 * template gives each class equality, hashing and a repr, all through its Key tuple, whose order
 * follows kFields, so values with equal fields compare and hash alike. Project also carries the
 * jsonl text of its facts, which its to_dict parses when called.
 */
#include "python/project_types.h"

#include <string>

#include "python/declare_row.h"
#include "record/beyond_declares.h"

namespace brasq::python {
namespace py = pybind11;

namespace {

// A name stored as bytes, as the command line prints it; None where it could not be read.
py::object NameOrNone(const std::optional<std::string>& stored) {
  return stored ? py::object(NameText(*stored)) : py::none();
}

// Component strings go through ComponentText rather than NameText; a string not stored gives None.
py::object ComponentTextOrNone(const std::optional<std::string>& stored) {
  return stored ? py::object(py::str(record::ComponentText(*stored))) : py::none();
}

// Serves every optional integer here: an ordinal, a runtime build and a count of methods.
template <typename Value>
py::object IntOrNone(const std::optional<Value>& value) {
  return value ? py::object(py::int_(*value)) : py::none();
}

// Values compare, hash and show as the tuple of their fields.
template <typename Value>
void ValueMethods(py::class_<Value>& bound, const char* name) {
  // Compares the Key tuples with Python's ==, so a None field equals only None and nested tuples
  // compare item by item.
  bound.def("__eq__", [](const Value& a, const Value& b) { return a.Key().equal(b.Key()); }, py::is_operator())
      .def("__hash__", [](const Value& value) { return py::hash(value.Key()); })
      .def("__repr__", [name](const Value& value) {
        // Builds a text such as PeImport(library='KERNEL32', function='#5', ordinal=5), each field
        // in Key order.
        std::string text = std::string(name) + "(";
        const py::tuple key = value.Key();
        for (std::size_t i = 0; i < key.size(); ++i) {
          if (i > 0) text += ", ";
          // The lists a value holds as tuples, so that it hashes, show as the lists it gives.
          const py::object field = key[i];
          // kFields[i] names the i-th item of Key, so the two must list the same fields in the
          // same order and count.
          text += std::string(Value::kFields[i]) + "=" + ReprOf(py::isinstance<py::tuple>(field) ? py::list(field) : field);
        }
        return text + ")";
      });
}

// One PE import as Python sees it; ordinal is an int for an import by ordinal and None otherwise.
struct PeImportValue {
  static constexpr const char* kFields[] = {"library", "function", "ordinal"};
  py::str library;
  py::str function;
  py::object ordinal;

  // Equality, hashing and repr all go by this tuple.
  py::tuple Key() const { return py::make_tuple(library, function, ordinal); }
};

struct ObjectValue {
  static constexpr const char* kFields[] = {"name", "kind", "methods"};
  py::object name;
  py::object kind;
  py::object methods;

  // methods is an int or None.
  py::tuple Key() const { return py::make_tuple(name, kind, methods); }
};

struct ComponentValue {
  static constexpr const char* kFields[] = {"file", "progid", "clsid"};
  py::object file;
  py::object progid;
  py::object clsid;

  // Each of the three is a str or None.
  py::tuple Key() const { return py::make_tuple(file, progid, clsid); }
};

struct ProjectValue {
  static constexpr const char* kFields[] = {"name",     "description", "exe_name", "help_file",
                                            "runtime",  "runtime_build", "language_dll", "code",
                                            "objects",  "components",  "sub_main"};
  py::object name;
  py::object description;
  py::object exeName;
  py::object helpFile;
  py::object runtime;
  py::object runtimeBuild;
  py::object languageDll;
  py::object code;
  py::object objects;     // a tuple of ProjectObject, or None
  py::object components;  // a tuple of Component, or None
  py::object subMain;
  std::string json;  // the jsonl record's "project" value

  // json is left out of the key, so equality and hashing go by the eleven fields alone.
  py::tuple Key() const {
    return py::make_tuple(name, description, exeName, helpFile, runtime, runtimeBuild, languageDll, code, objects,
                          components, subMain);
  }
};

// A tuple's new list, so that a caller's change never reaches the value.
py::object ListOrNone(const py::object& items) { return items.is_none() ? items : py::object(py::list(items)); }

}  // namespace

// An import whose stored ordinal is absent gets None for ordinal.
py::object PeImportOf(const PeImport& imported) {
  return py::cast(PeImportValue{NameText(imported.library), NameText(imported.function), IntOrNone(imported.ordinal)});
}

// Each of the three fields is None on its own when its string was not stored.
py::object ComponentOf(const ProjectComponent& component) {
  return py::cast(ComponentValue{ComponentTextOrNone(component.file), ComponentTextOrNone(component.progid),
                                 ComponentTextOrNone(component.clsid)});
}

// Converts each optional fact to its Python form or to None, builds objects and components as
// tuples so the value stays hashable, and writes the project's jsonl text last.
py::object ProjectOf(const ProjectFacts& facts) {
  ProjectValue value;
  value.name = NameOrNone(facts.name);
  value.description = NameOrNone(facts.description);
  value.exeName = NameOrNone(facts.exeName);
  value.helpFile = NameOrNone(facts.helpFile);
  value.runtime = NameOrNone(facts.runtime);
  value.runtimeBuild = IntOrNone(facts.runtimeBuild);
  value.languageDll = NameOrNone(facts.languageDll);
  // The code kind is shown by the name CodeKindName gives it, such as "native" or "p-code".
  value.code = facts.code ? py::object(py::str(std::string(record::CodeKindName(*facts.code)))) : py::none();
  value.objects = py::none();
  if (facts.objects) {
    // A tuple of exactly the list's size, filled by index; two objects in the facts give a tuple
    // of two ProjectObject values.
    py::tuple objects(facts.objects->size());
    for (std::size_t i = 0; i < facts.objects->size(); ++i) {
      const ProjectObject& object = (*facts.objects)[i];
      // An object's kind is named by ObjectKindName and is None when its flags give no kind; its
      // count of methods is None when absent.
      objects[i] = py::cast(ObjectValue{
          NameOrNone(object.name),
          object.kind ? py::object(py::str(std::string(record::ObjectKindName(*object.kind)))) : py::none(),
          IntOrNone(object.methods)});
    }
    value.objects = std::move(objects);
  }
  // Stays None when the facts hold no list of components; an empty list gives an empty tuple.
  value.components = py::none();
  if (facts.components) {
    py::tuple components(facts.components->size());
    for (std::size_t i = 0; i < facts.components->size(); ++i) components[i] = ComponentOf((*facts.components)[i]);
    value.components = std::move(components);
  }
  // Three states: True, False, or None where it could not be read.
  value.subMain = facts.subMain ? py::object(py::bool_(*facts.subMain)) : py::none();
  // The jsonl text is made now, from the same facts, so that to_dict never needs the facts again.
  record::AppendJsonProject(value.json, facts);
  return py::cast(std::move(value));
}

// Each class gets its read-only attributes first and then the shared equality, hashing and repr.
void BindProjectTypes(py::module_& module) {
  py::class_<PeImportValue> peImport(module, "PeImport",
                                     "A function the image imports through its PE import table, as a program does\n"
                                     "that calls Windows through a type library rather than a ``Declare``.");
  peImport.def_readonly("library", &PeImportValue::library, "The DLL's name as its import descriptor stores it.")
      .def_readonly("function", &PeImportValue::function,
                    "The function's name as stored; ``\"#N\"`` for an import by ordinal.")
      .def_readonly("ordinal", &PeImportValue::ordinal, "The ordinal of an import by ordinal; ``None`` otherwise.");
  ValueMethods(peImport, "PeImport");

  py::class_<ObjectValue> object(module, "ProjectObject", "One object of the project: a form, module, class or control.");
  object.def_readonly("name", &ObjectValue::name, "Its name as stored; ``None`` where it could not be read.")
      .def_readonly("kind", &ObjectValue::kind,
                    "``\"form\"``, ``\"module\"``, ``\"class\"`` or ``\"usercontrol\"``; ``None`` for flags of no\n"
                    "known kind.")
      .def_readonly("methods", &ObjectValue::methods, "Its count of methods; ``None`` where it is out of bounds.");
  ValueMethods(object, "ProjectObject");

  py::class_<ComponentValue> component(module, "Component", "An ActiveX control the project uses.");
  component.def_readonly("file", &ComponentValue::file, "Its file, such as ``\"MSWINSCK.OCX\"``; ``None`` if not stored.")
      .def_readonly("progid", &ComponentValue::progid,
                    "Its ProgID, such as ``\"MSWinsockLib.Winsock\"``; ``None`` if not stored.")
      .def_readonly("clsid", &ComponentValue::clsid,
                    "Its CLSID in registry form, ``\"{248DD896-BB45-11CF-9ABC-0080C7E7B78D}\"``; ``None`` if not "
                    "stored.");
  ValueMethods(component, "Component");

  py::class_<ProjectValue> project(module, "Project",
                                   "What the image says of its own project: its names, runtime, p-code or native code,\n"
                                   "objects and ActiveX components. Each part is ``None`` where its structure is\n"
                                   "damaged.");
  project.def_readonly("name", &ProjectValue::name, "The project's name.")
      .def_readonly("description", &ProjectValue::description, "The project's description.")
      .def_readonly("exe_name", &ProjectValue::exeName, "The name of the file it was built as, without its extension.")
      .def_readonly("help_file", &ProjectValue::helpFile, "Its help file.")
      .def_readonly("runtime", &ProjectValue::runtime,
                    "The VB runtime the image imports: ``\"MSVBVM60.DLL\"`` or ``\"MSVBVM50.DLL\"`` as stored.")
      .def_readonly("runtime_build", &ProjectValue::runtimeBuild, "The runtime build the header names.")
      .def_readonly("language_dll", &ProjectValue::languageDll, "Its language DLL; ``\"*\"`` for none.")
      .def_readonly("code", &ProjectValue::code, "``\"native\"`` or ``\"p-code\"``.")
      .def_property_readonly(
          "objects", [](const ProjectValue& value) { return ListOrNone(value.objects); },
          "Its objects, a new ``list`` of :class:`ProjectObject` on each use.")
      .def_property_readonly(
          "components", [](const ProjectValue& value) { return ListOrNone(value.components); },
          "The ActiveX controls it uses, a new ``list`` of :class:`Component` on each use (empty for none).")
      .def_readonly("sub_main", &ProjectValue::subMain, "Whether the program starts in ``Sub Main``.")
      .def(
          "to_dict",
          [](const ProjectValue& value) { return py::module_::import("json").attr("loads")(py::str(value.json)); },
          "The ``project`` object of the command line's ``--project`` jsonl record, parsed.");
  // objects and components are read through properties that give out new lists, so a caller's
  // change never reaches the tuples Key hashes.
  ValueMethods(project, "Project");
}

}  // namespace brasq::python
