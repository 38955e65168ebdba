#pragma once
// The members of an archive, read into memory one at a time and handed over in
// archive order. Members that are archives are opened in turn, up to
// kDeepestArchive archives deep. Nothing is written anywhere: a member's name
// is only passed on, never used as a path.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/load_result.h"
#include "archives/archive_options.h"
#include "platform/byte_source.h"

namespace brasq::archives {

// The most archives opened one inside another: a member of the fourth that is
// an archive itself is not opened.
inline constexpr int kDeepestArchive = 4;
// The most bytes decompressed from one archive (its members, and theirs, all
// told), as a multiple of the largest member: members that share their
// compressed data cost time for each, whatever the archive's own size.
inline constexpr std::uint64_t kDecompressedPerLargestMember = 4;

// A member's path after the names of the archives that hold it, joined by '!'
// ("inner.7z!x.exe"): as the archive library gives it, and, when the library
// altered a zip name on the way (turned its '\' into '/', cut it at a NUL),
// as stored; `stored` is empty when the two are the same. `parts` are the
// names that `shown` joins, the outermost archive's member first
// ({"inner.7z", "x.exe"}), so that a '!' inside a name is told from the
// joins; none for the archive itself.
struct MemberName {
  std::string_view shown;
  std::string_view stored;
  std::span<const std::string> parts;
};

class MemberVisitor {
 public:
  // A regular member that is no archive, or an archive that lists no regular
  // member, read whole; `bytes` are valid during the call.
  virtual void Member(const MemberName& name, std::span<const std::uint8_t> bytes) = 0;
  // A member that could not be read, or, under an empty name, the archive
  // itself, or under an archive member's name, that archive.
  virtual void Refused(const MemberName& name, LoadReason reason) = 0;
  // Asked before each member: false ends the reading (the run has stopped).
  virtual bool Wanted() const { return true; }

 protected:
  ~MemberVisitor() = default;
};

// Whether this build reads archives at all; without the archive library every
// content is "no archive" to ReadArchive.
bool ReadsArchives();

// Why archives cannot be read on this machine: the library that could not be
// loaded, the dynamic linker's reason and the package to install; nothing when
// they can. The library is loaded on the first call, from any thread, and stays
// for the life of the process. A front end asks before it reads an archive.
std::optional<std::string> ArchiveLibraryProblem();

// Reads an opened file as an archive when its content is one, handing its
// members to `visitor`. False, with nothing handed over, when it is no archive
// or lists no regular member (an empty tar, or a file that starts with a block
// of zeros, which the library takes for one): then it is to be loaded as a
// file, which tells why. The file stays the caller's and is only read.
bool ReadArchive(ByteSource& opened, const ArchiveOptions& options, MemberVisitor& visitor);
// The same over bytes in memory.
bool ReadArchive(std::span<const std::uint8_t> bytes, const ArchiveOptions& options, MemberVisitor& visitor);

// A member's path under the archive that holds it: "ARCHIVE!MEMBER", the one
// spelling of a member's path, at every depth and in every front end.
std::string JoinMemberPath(std::string_view archive, std::string_view member);

}  // namespace brasq::archives
