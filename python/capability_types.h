#pragma once
// The rules that fired on a Result as Python sees them (the class Capability):
// each rule's name, namespace, ATT&CK and MBC entries, and the Result's
// declares, PE imports and components that made it true.
#include <pybind11/pybind11.h>

#include <memory>
#include <span>

#include "analysis/owned_result.h"
#include "capabilities/capability.h"

namespace brasq::python {

// A list of Capability, one a rule of `found` (the capabilities of `calls`,
// whose declares are `owner`'s), in its order. Each owns what it shows, so it
// outlives the rule set.
pybind11::list CapabilityList(std::span<const capabilities::Capability> found,
                              const std::shared_ptr<const OwnedResult>& owner, const capabilities::Calls& calls);

// Adds Capability to `module`.
void BindCapability(pybind11::module_& module);

}  // namespace brasq::python
