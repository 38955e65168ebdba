/*
 * Shows a modal box with an OK button. The text and title are made wide first, and the icon's
 * value is ORed into the style flags as it stands.
 */
#include "platform/win32/message_box_win32.h"

#include <string>

#include "platform/win32/wide_text.h"

namespace brasq {

void WindowMessageBox::ShowMessage(std::u16string_view text, std::u16string_view title, MessageIcon icon) {
  const std::wstring wideText = WideFromText(text);
  const std::wstring wideTitle = WideFromText(title);
  ::MessageBoxW(owner_, wideText.c_str(), wideTitle.c_str(), MB_OK | static_cast<UINT>(icon));
}

}  // namespace brasq
