#pragma once
// The text panels of the status bar SB1.
#include <string_view>

namespace brasq {

class StatusPanels {
 public:
  virtual ~StatusPanels() = default;
  // `panel` is the 1-based panel position.
  virtual void SetPanelText(int panel, std::u16string_view text) = 0;
};

}  // namespace brasq
