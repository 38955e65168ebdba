#pragma once
#include <windows.h>

#include "platform/clipboard.h"

namespace brasq {

// The system clipboard, opened for the window `owner`.
class WindowClipboard final : public Clipboard {
 public:
  explicit WindowClipboard(HWND owner) : owner_(owner) {}
  void Clear() override;
  // CF_UNICODETEXT only: Windows makes CF_TEXT from it in the ANSI code page.
  void SetText(std::u16string_view text) override;

 private:
  HWND owner_;
};

}  // namespace brasq
