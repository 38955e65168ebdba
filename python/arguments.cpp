/*
 * Checks Python arguments and names their types for error messages.
 */
#include "python/arguments.h"

namespace brasq::python {
namespace py = pybind11;

std::string TypeName(const py::handle& value) { return Py_TYPE(value.ptr())->tp_name; }

bool BoolArgument(const char* function, const char* name, const py::handle& value) {
  if (!PyBool_Check(value.ptr())) {
    throw py::type_error(std::string(function) + "(): " + name + " must be a bool, not " + TypeName(value));
  }
  // Python has only one True object, so comparing pointers reads the value.
  return value.ptr() == Py_True;
}

}  // namespace brasq::python
