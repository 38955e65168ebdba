#pragma once
// The values the module gives Python: a Result and its Reason (its Declare
// rows and Capability values have files of their own). Each owns what it
// shows, so nothing in it points into a caller's buffer or a loader's storage
// once the load has returned.
#include <pybind11/pybind11.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/owned_result.h"
#include "capabilities/owned_capabilities.h"
#include "capabilities/rule_set.h"
#include "platform/path_text.h"
#include "python/member_results.h"

namespace brasq::python {

// Where a member of an archive comes from: the archive's path (as given, and
// as the system takes it) and the member's names from the outermost archive
// inward, as the archive library gives them; `storedPath` is the member's
// whole path as stored where the library altered a name (else empty).
struct MemberOrigin {
  pybind11::str archive;
  PathText archivePath;
  std::vector<std::string> names;
  std::string storedPath;
};

class Result {
 public:
  // `shown` is the path as given (or the name of bytes); `recordPath` its
  // bytes as the system takes them, which the jsonl record shows as UTF-8.
  // `digests` are those of the bytes loaded, as far as asked for. `hash` is
  // the declare hash when it was worked out with the load (empty: none);
  // otherwise it is worked out when first asked for. `member` is set for a
  // member of an archive.
  Result(pybind11::str shown, PathText recordPath, OwnedResult owned, TakenDigests digests,
         std::optional<std::string> hash = std::nullopt, std::optional<MemberOrigin> member = std::nullopt);

  const pybind11::str& Path() const { return shown_; }
  pybind11::object Archive() const;
  pybind11::object Member() const;
  pybind11::str Status() const;
  pybind11::object Message() const;
  pybind11::object Reason() const;
  pybind11::list Declares() const;
  pybind11::object DeclHash() const;
  // One of the digests (&FileDigests::md5 ...) as lower-case hex; None when
  // not asked for or not read.
  pybind11::object Digest(std::string FileDigests::*digest) const;
  // The built-in rules that fire on its declares.
  pybind11::list Capabilities() const;
  // Those of `rules` (which may be the built-in ones, matched again).
  pybind11::list CapabilitiesOf(const capabilities::RuleSet& rules) const;
  pybind11::object ToDict(bool withCapabilities) const;
  std::string Repr() const;

 private:
  // The declare hash, empty when there is none. A hostile table takes seconds
  // to hash: other Python threads run meanwhile.
  const std::string& Hash() const;
  // What `rules` find in the declares; other Python threads run meanwhile
  // when the table is large.
  capabilities::OwnedCapabilities Match(const capabilities::RuleSet& rules) const;
  // Those of the built-in rules, matched when first asked for.
  const capabilities::OwnedCapabilities& BuiltinCapabilities() const;

  pybind11::str shown_;
  PathText recordPath_;
  std::optional<MemberOrigin> member_;
  // Shared with the Declare rows and Capability values handed out, which view its names.
  std::shared_ptr<const OwnedResult> owned_;
  TakenDigests digests_;
  // Each set once, with the GIL held.
  mutable std::optional<std::string> hash_;
  mutable std::optional<capabilities::OwnedCapabilities> builtin_;
};

// The Result of one of the results a path gave (see MemberResult): under the
// path's own `shown` text and `path` for the path's own result, else under
// ARCHIVE!MEMBER, with the archive and the member's names apart and the
// member's name as stored where the archive library altered it.
Result MemberResultOf(const pybind11::str& shown, const PathText& path, MemberResult& member);

// Adds Result and Reason to `module`.
void BindResultTypes(pybind11::module_& module);

}  // namespace brasq::python
