/*
 * Binds DeclareRow to Python as the class Declare, whose properties make a str or bytes from the
 * row's stored names only when one is read. NameText gives a stored name's printed text through
 * the plain name spelling, and ReprOf turns any Python value into its repr for Repr to join.
 * Equality compares the rows' names, and the hash is made of the function and library bytes alone.
 */
#include "python/declare_row.h"

#include "record/name_spelling.h"

namespace brasq::python {
namespace py = pybind11;

// The plain spelling writes the stored bytes as text into a std::string, and py::str decodes that
// string as UTF-8 to give the Python text.
py::str NameText(std::string_view bytes) {
  std::string text;
  record::NameSpelling::Plain().Append(text, bytes);
  return py::str(text);
}

// Going through Python's own repr quotes and escapes a name just as Python shows a str, so a name
// holding a quote or a control character still prints as valid Python.
std::string ReprOf(const py::handle& value) { return py::repr(value).cast<std::string>(); }

std::string DeclareRow::Repr() const {
  return "Declare(function=" + ReprOf(NameText(names.function)) + ", library=" + ReprOf(NameText(names.library)) + ")";
}

void BindDeclareRow(py::module_& module) {
  py::class_<DeclareRow>(module, "Declare",
                         "One function the image declares for direct calling (a ``Declare ... Lib`` statement).\n\n"
                         "Rows compare equal when their stored names are the same bytes.")
      .def_property_readonly(
          "function", [](const DeclareRow& row) { return NameText(row.names.function); },
          "The function's name as the command line prints it: one character a stored byte, bytes 0x80-0xFF\n"
          "through Windows-1252 (its five unassigned bytes as U+0081, U+008D, U+008F, U+0090, U+009D).")
      .def_property_readonly(
          "library", [](const DeclareRow& row) { return NameText(row.names.library); },
          "The library's name as the command line prints it, with ``.dll`` appended when the stored name\n"
          "holds no dot.")
      .def_property_readonly(
          "ordinal",
          [](const DeclareRow& row) -> py::object {
            // A zero ordinal stands for a function declared by name, so the property gives None
            // rather than 0.
            if (row.names.ordinal == 0) return py::none();
            return py::int_(row.names.ordinal);
          },
          "The ordinal N of a function declared by ordinal (``Alias \"#N\"``, its ``function`` then ``#N``);\n"
          "None for one declared by name.")
      .def_property_readonly(
          "function_bytes", [](const DeclareRow& row) { return py::bytes(row.names.function); },
          "The function's name as the bytes stored in the image.")
      .def_property_readonly(
          "library_bytes", [](const DeclareRow& row) { return py::bytes(row.names.library); },
          "The library's name as stored in the image (with the ``.dll`` the rules append).")
      .def(
          "__eq__", [](const DeclareRow& a, const DeclareRow& b) { return a.names == b.names; }, py::is_operator())
      .def("__hash__",
           [](const DeclareRow& row) {
             // The ordinal is left out of the hash, so two rows whose function and library bytes
             // match hash alike even where their ordinals differ; equal rows still hash alike,
             // which is all a set or dict needs.
             return py::hash(py::make_tuple(py::bytes(row.names.function), py::bytes(row.names.library)));
           })
      .def("__repr__", &DeclareRow::Repr);
}

}  // namespace brasq::python
