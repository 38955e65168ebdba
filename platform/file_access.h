#pragma once
// File-system services of the analysis. Every opening is read-only: nothing here
// can create or change a file.
#include <memory>
#include <optional>

#include "platform/byte_source.h"
#include "platform/path_text.h"

namespace brasq {

// Opens a regular file for reading. With `denyWrite`, other processes cannot open
// it for writing while it stays open (where the system offers that). Returns null
// when the path is missing, is a folder or device, or access or sharing is refused.
std::unique_ptr<ByteSource> OpenFileForReading(const PathText& path, bool denyWrite);

// Looks the path up in its folder and returns the file's own name, without the
// folder part. Hidden and system files are found; folders are not.
std::optional<PathText> LookUpFileName(const PathText& path);

}  // namespace brasq
