#pragma once
// The values the module gives Python: a Result and its Reason (its Declare
// rows and Capability values have files of their own). Each owns what it
// shows, so nothing in it points into a caller's buffer or a loader's storage
// once the load has returned.
#include <pybind11/pybind11.h>

#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "capabilities/owned_capabilities.h"
#include "capabilities/rule_set.h"
#include "platform/path_text.h"
#include "scan/owned_record.h"

namespace brasq::python {

class Result {
 public:
  // The Result of `record`, one of those of the input `path` (the bytes the
  // system took), given as `shown`: the input's own under `shown`, a member's
  // under ARCHIVE!MEMBER decoded as os.fsdecode does. Its declare hash is the
  // one worked out with the scan, else worked out when first asked for.
  static Result Of(const pybind11::str& shown, PathView path, scan::OwnedRecord record);

  const pybind11::str& Path() const { return shown_; }
  pybind11::object Archive() const;
  pybind11::object Member() const;
  pybind11::str Status() const;
  pybind11::object Message() const;
  pybind11::object Reason() const;
  pybind11::list Declares() const;
  pybind11::object DeclHash() const;
  pybind11::object DeclSet() const;
  // One of the digests (&FileDigests::md5 ...) as lower-case hex; None when
  // not asked for or not read.
  pybind11::object Digest(std::string FileDigests::*digest) const;
  // The built-in rules that fire on its declares.
  pybind11::list Capabilities() const;
  // Those of `rules` (which may be the built-in ones, matched again).
  pybind11::list CapabilitiesOf(const capabilities::RuleSet& rules) const;
  // Its PE imports (empty unless loaded) and its project's facts (None unless loaded).
  pybind11::list PeImports() const;
  pybind11::object Project() const;
  pybind11::object ToDict(bool withCapabilities, bool withProject) const;
  std::string Repr() const;

 private:
  // The declare hash, empty when there is none. A hostile table takes seconds
  // to hash: other Python threads run meanwhile.
  const std::string& Hash() const;
  // The declare set hash, likewise.
  const std::string& Set() const;
  using HashOfDeclares = std::optional<std::string> (*)(std::span<const Declare>, const std::atomic<bool>*);
  // `scanned` when the scan worked it out, else `hash` of the declares, kept in `kept`.
  const std::string& OfDeclares(const std::optional<std::string>& scanned, std::optional<std::string>& kept,
                                HashOfDeclares hash) const;
  // What `rules` find in the declares; other Python threads run meanwhile
  // when the table is large.
  capabilities::OwnedCapabilities Match(const capabilities::RuleSet& rules) const;
  // Those of the built-in rules, matched when first asked for.
  const capabilities::OwnedCapabilities& BuiltinCapabilities() const;

  Result(pybind11::str shown, std::optional<pybind11::str> archive, scan::OwnedRecord record);

  // What rules are matched against: its declares, PE imports and components.
  capabilities::Calls Calls() const;

  // Its result, shared with the Declare rows and Capability values handed out, which view its names.
  const std::shared_ptr<const OwnedResult>& Owned() const { return record_.Result(); }

  pybind11::str shown_;
  std::optional<pybind11::str> archive_;  // the archive's path as given, for a member
  scan::OwnedRecord record_;
  // Each set once, with the GIL held.
  mutable std::optional<std::string> hash_;  // when not worked out with the scan
  mutable std::optional<std::string> set_;   // likewise
  mutable std::optional<capabilities::OwnedCapabilities> builtin_;
};

// Adds Result and Reason to `module`.
void BindResultTypes(pybind11::module_& module);

}  // namespace brasq::python
