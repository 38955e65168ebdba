#pragma once
#include <windows.h>

#include <string>

#include "platform/open_file_dialog.h"

namespace brasq {

// The system's Open dialog, modal to `owner`, wide-character throughout so any
// path the system can open comes back whole.
class WindowOpenFileDialog final : public OpenFileDialog {
 public:
  explicit WindowOpenFileDialog(HWND owner) : owner_(owner) {}
  std::optional<PathText> ShowOpen(std::u16string_view filter) override;

 private:
  HWND owner_;
};

// A "|"-separated filter as the dialog takes it: each part ended by a NUL, and
// one more NUL at the end.
std::wstring DialogFilter(std::u16string_view filter);

}  // namespace brasq
