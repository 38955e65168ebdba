#pragma once
// What a Result says beyond its declares, as Python sees it: its PE imports
// (the class PeImport), its project's facts (Project, with ProjectObject and
// Component). Each is a value made once, owning plain Python objects.
#include <pybind11/pybind11.h>

#include "analysis/pe_imports.h"
#include "analysis/project_facts.h"

namespace brasq::python {

// A PeImport.
pybind11::object PeImportOf(const PeImport& imported);
// A Component.
pybind11::object ComponentOf(const ProjectComponent& component);
// A Project.
pybind11::object ProjectOf(const ProjectFacts& facts);

// Adds PeImport, ProjectObject, Component and Project to `module`.
void BindProjectTypes(pybind11::module_& module);

}  // namespace brasq::python
