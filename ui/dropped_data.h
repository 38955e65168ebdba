#pragma once
// What was dropped on the list view: the formats it offers and, for a list of
// files, the dropped paths.
#include <cstddef>

#include "platform/path_text.h"

namespace brasq {

// The clipboard format of a list of files (CF_HDROP).
inline constexpr unsigned kFileListFormat = 15;

class DroppedData {
 public:
  virtual ~DroppedData() = default;
  virtual bool GetFormat(unsigned format) const = 0;
  virtual std::size_t FileCount() const = 0;
  // `position` is 1-based, up to FileCount().
  virtual PathText File(std::size_t position) const = 0;
};

}  // namespace brasq
