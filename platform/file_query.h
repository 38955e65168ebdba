#pragma once
// The two file-system questions behind IsFile, asked with the path as the
// system spells it, so that any path the system can open can be answered.
#include <cstdint>

#include "platform/path_text.h"

namespace brasq {

inline constexpr std::uint32_t kFileAttributeDirectory = 0x10;
// What a failed attribute query returns: every bit set.
inline constexpr std::uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;

class FileQuery {
 public:
  virtual ~FileQuery() = default;
  // Greater than 0 when something exists at `path`.
  virtual int PathExists(const PathText& path) const = 0;
  virtual std::uint32_t FileAttributes(const PathText& path) const = 0;
};

}  // namespace brasq
