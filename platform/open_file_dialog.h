#pragma once
// The modal open-file dialog CD1, owned by the window.
#include <optional>
#include <string_view>

#include "platform/path_text.h"

namespace brasq {

class OpenFileDialog {
 public:
  virtual ~OpenFileDialog() = default;
  // `filter` holds description and pattern list pairs separated by "|"; the
  // first entry is selected. Returns the chosen file's full path, or nothing
  // when the user cancelled or the dialog could not be shown.
  virtual std::optional<PathText> ShowOpen(std::u16string_view filter) = 0;
};

}  // namespace brasq
