/*
 * Turns a Python path argument into two agreeing forms: the str a Result shows and the bytes the
 * system is given. Whichever form the argument came in, the other is derived from it through the
 * file system encoding.
 */
#include "python/path_argument.h"

namespace brasq::python {
namespace py = pybind11;

namespace {

// Wraps the new reference a C API call returns; a null result raises the Python error that call
// left set.
py::object Checked(PyObject* object) {
  if (!object) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(object);
}

PathText BytesText(const py::object& bytes) {
  return PathText(PyBytes_AS_STRING(bytes.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr())));
}

}  // namespace

PathText FileSystemBytes(const py::str& text) { return BytesText(Checked(PyUnicode_EncodeFSDefault(text.ptr()))); }

PathArgument PathArgumentOf(py::handle value) {
  const py::object path = Checked(PyOS_FSPath(value.ptr()));
  if (PyUnicode_Check(path.ptr())) {
    const py::str text = py::reinterpret_borrow<py::str>(path);
    return {text, FileSystemBytes(text)};
  }
  // A bytes path keeps its bytes as given, and only its shown str is decoded from them.
  PathText bytes = BytesText(path);
  const py::object text = Checked(PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
  return {py::reinterpret_borrow<py::str>(text), std::move(bytes)};
}

}  // namespace brasq::python
