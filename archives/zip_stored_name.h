#pragma once
// The name a zip member's local header stores, byte for byte. The archive
// library gives a name it may have altered (a '\' made '/' in a name made on
// MS-DOS, a name cut at its first NUL, a name taken from a Unicode extra field)
// and no way to the bytes stored, so they are read back from the header the
// library has just read, found by where that header ends.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/byte_source.h"

namespace brasq::archives {

// The stored name of the local header in `zip` that ends at `dataStart`, where
// the library began the member's data. `searchFrom` is where the library
// began to look for that header: the end of the member before, where a zip
// read front to back (or one whose members lie end to end) has it. None when
// no header ends there or the file cannot be read.
std::optional<std::string> StoredZipName(ByteSource& zip, std::uint64_t searchFrom, std::uint64_t dataStart);

}  // namespace brasq::archives
