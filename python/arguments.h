#pragma once
// The checks of arguments that the module's functions and types share, each
// failing with a TypeError that names the function and the argument.
#include <pybind11/pybind11.h>

#include <string>

namespace brasq::python {

// The name of `value`'s type, as a message shows it.
std::string TypeName(const pybind11::handle& value);

// `value` as a bool: True or False, and nothing else that Python would take as
// true or false, which is more often a mistake than meant.
bool BoolArgument(const char* function, const char* name, const pybind11::handle& value);

}  // namespace brasq::python
