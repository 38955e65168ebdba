#pragma once
// One declare of a Result as Python sees it (the class Declare), for the
// Result's own list and for the declares of each capability found in it.
#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <string_view>

#include "analysis/owned_result.h"

namespace brasq::python {

// It keeps the result's names alive and makes each str or bytes only when
// asked, so a large table costs its names once, not once a row.
struct DeclareRow {
  std::shared_ptr<const OwnedResult> owner;
  Declare names;

  std::string Repr() const;
};

// A name's text as the command line prints it: one character a stored byte.
pybind11::str NameText(std::string_view bytes);

std::string ReprOf(const pybind11::handle& value);

// Adds Declare to `module`.
void BindDeclareRow(pybind11::module_& module);

}  // namespace brasq::python
