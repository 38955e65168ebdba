#pragma once
// The jsonl record of one path as one string: what `--format jsonl` writes for
// it, for a caller that hands records on rather than streaming them (the Python
// module's Result.to_dict()).
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "analysis/load_result.h"
#include "capabilities/capability.h"
#include "platform/file_digests.h"
#include "platform/path_text.h"

namespace brasq::record {

// Where a member of an archive comes from: the outer file's path and the
// member's names, outermost first, as the archive library gives them (see
// archives::MemberName); the record shows both as UTF-8, as it shows paths.
struct MemberOfArchive {
  PathView archive;
  std::span<const std::string> names;
};

// The record of `result` for `path`, its newline included, with `hash` as its
// declare hash (DeclareHash's, empty when it gives none), worked out by the
// caller, which may have it already. `storedBytes`, when not empty, are the
// path as stored where that differs from `path` (an archive member whose name
// the archive library altered), shown beside it. The record holds every row:
// for an image of tens of thousands of long names that is a large string,
// which the command line, writing a row at a time, never holds.
// With `capabilities`, the record has them too, as --capabilities writes them;
// for a member of an archive, `member` gives the outer file's path and the
// member's names apart. With `digests`, the record has the MD5, SHA-1 and
// SHA-256 as --hashes writes them: null where the optional holds none (bytes
// that could not be read).
std::string JsonlRecord(PathView path, const LoadResult& result, std::string_view hash,
                        std::string_view storedBytes = {},
                        const std::span<const capabilities::Capability>* capabilities = nullptr,
                        MemberOfArchive member = {}, const std::optional<FileDigests>* digests = nullptr);

}  // namespace brasq::record
