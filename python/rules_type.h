#pragma once
// The class Rules: a rule set read and compiled once, from rule files of one's
// own beside the built-in rules or instead of them, then matched against as
// many Results as wanted, as a signature set is compiled once and scanned
// with many times.
#include <pybind11/pybind11.h>

namespace brasq::python {

// Adds Rules to `module`.
void BindRules(pybind11::module_& module);

}  // namespace brasq::python
