/*
 * Reads paths from a shell drop handle through DragQueryFileW. File positions are 1-based.
 */
#include "gui/dropped_files.h"

namespace brasq {

// Index 0xFFFFFFFF asks DragQueryFileW for the number of files.
std::size_t DroppedFiles::FileCount() const { return ::DragQueryFileW(drop_, 0xFFFFFFFF, nullptr, 0); }

PathText DroppedFiles::File(std::size_t position) const {
  const auto index = static_cast<UINT>(position - 1);
  const UINT length = ::DragQueryFileW(drop_, index, nullptr, 0);
  // The first query gives the length without the NUL, so one extra unit holds the terminator, and
  // resize then drops it.
  PathText path(length + 1, L'\0');
  path.resize(::DragQueryFileW(drop_, index, path.data(), length + 1));
  return path;
}

}  // namespace brasq
