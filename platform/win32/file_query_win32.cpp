/*
 * Answers whether a path exists and what its attributes are by handing the wide path straight to
 * the system.
 */
#include "platform/win32/file_query_win32.h"

#include <windows.h>
#include <shlwapi.h>

namespace brasq {

int SystemFileQuery::PathExists(const PathText& path) const { return ::PathFileExistsW(path.c_str()); }

std::uint32_t SystemFileQuery::FileAttributes(const PathText& path) const {
  return ::GetFileAttributesW(path.c_str());
}

}  // namespace brasq
