#pragma once
#include "platform/file_query.h"

namespace brasq {

// PathFileExistsW and GetFileAttributesW with the path in Unicode, so a path
// that the ANSI code page cannot spell is still found.
class SystemFileQuery final : public FileQuery {
 public:
  int PathExists(const PathText& path) const override;
  std::uint32_t FileAttributes(const PathText& path) const override;
};

}  // namespace brasq
