#pragma once
#include <windows.h>

#include "platform/message_box.h"

namespace brasq {

// Real modal message boxes with an OK button, owned by the window `owner`.
class WindowMessageBox final : public MessageBoxService {
 public:
  explicit WindowMessageBox(HWND owner) : owner_(owner) {}
  void ShowMessage(std::u16string_view text, std::u16string_view title, MessageIcon icon) override;

 private:
  HWND owner_;
};

}  // namespace brasq
