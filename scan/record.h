#pragma once
// What one input came to, as every front end shows it: its path, where it
// comes from when it is a member of an archive, the load's result, what the
// image says beyond its declares (PE imports, the project's facts), and what
// the scan's options added (declare hash and set hash, digests, capabilities). A Record
// views what the scanner holds during the visit; OwnedRecord keeps a copy.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "analysis/load_result.h"
#include "analysis/pe_imports.h"
#include "analysis/project_facts.h"
#include "archives/archive_reader.h"
#include "capabilities/capability.h"
#include "platform/file_digests.h"

namespace brasq::scan {

// Follows what is left of a text cut short: a list line too long for a path,
// a name or path cut to fit a summary.
inline constexpr std::string_view kCutShort = "\u2026";  // …

// Where a member of an archive comes from.
struct MemberOf {
  // The archive's path, spelled as the record's path is (UTF-8).
  std::string_view archive;
  // The member's names as the archive library gave them (bytes), and the
  // member's names as UTF-8 from the outermost archive inward, which the
  // record's path joins to the archive with '!'.
  archives::MemberName name;
  std::span<const std::string> parts;

  // Whether the record is a member's; the archive's own record is not.
  bool IsMember() const { return !parts.empty(); }
};

// What a loaded image says beyond its declares.
struct BeyondDeclares {
  // Its PE import table's functions (and the note of a malformed table);
  // null when the load did not succeed.
  const PeImports* imports = nullptr;
  // Its project's facts; null unless asked for (ScanOptions::project) and
  // the load succeeded.
  const ProjectFacts* project = nullptr;
};

// The MD5, SHA-1 and SHA-256 of the bytes loaded, as far as they were asked for.
struct Digests {
  bool asked = false;
  const FileDigests* read = nullptr;  // null when not asked for, or the bytes could not be read
};

// With rules matched: the rules that fired (none for a load that failed), in
// report order, and for each row the ones it took part in (may be null when
// not worked out).
struct Capabilities {
  bool asked = false;
  std::span<const capabilities::Capability> found;
  const capabilities::DeclareCapabilities* rows = nullptr;
  // What was matched, whose rows each capability's rows are (RowOf): the
  // declares, the PE imports and the components, the last read for the rules
  // even where the record does not show the project.
  capabilities::Calls matched;
};

struct Record {
  std::string_view path;       // UTF-8, as given (quotes not stripped), or ARCHIVE!MEMBER
  std::string_view pathBytes;  // the path's own bytes when `path` could not spell them exactly; else empty
  MemberOf member;             // empty unless a member of an archive
  const LoadResult& result;
  std::string_view message;    // UTF-8 text of the load's message; empty when loaded
  // When worked out (ScanOptions::declareHash): 32 hex digits, or empty for
  // a load without rows.
  std::optional<std::string_view> declareHash;
  Digests digests;
  Capabilities capabilities;
  BeyondDeclares beyond;
  // The declare set hash, worked out and empty as the declare hash is.
  std::optional<std::string_view> declareSet;
};

}  // namespace brasq::scan
