// The archive reader of a build without the archive library (the Windows
// build): no content is an archive, so every input is loaded as a file, and
// the front ends ask ReadsArchives before they offer archives.
#include "archives/archive_reader.h"

namespace brasq::archives {

bool ReadsArchives() { return false; }

std::optional<std::string> ArchiveLibraryProblem() { return "archives are not read in this build"; }

bool ReadArchive(ByteSource& /*opened*/, const ArchiveOptions& /*options*/, MemberVisitor& /*visitor*/) {
  return false;
}

bool ReadArchive(std::span<const std::uint8_t> /*bytes*/, const ArchiveOptions& /*options*/,
                 MemberVisitor& /*visitor*/) {
  return false;
}

}  // namespace brasq::archives
