/*
 * Makes the same reads as the cross-process version, but points the messages at local buffers, so
 * it works only for controls in the calling process.
 */
#include "tests/wine/control_text.h"

#include <commctrl.h>

namespace brasq::testing {

WideRows ListViewRows(HWND list) {
  WideRows rows;
  const auto count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    std::wstring cells[2];
    for (int column = 0; column < 2; ++column) {
      // 512 characters per cell; the list view cuts longer text.
      wchar_t buffer[512] = {};
      LVITEMW item{};
      item.iSubItem = column;
      item.pszText = buffer;
      item.cchTextMax = 512;
      ::SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
      cells[column] = buffer;
    }
    rows.emplace_back(cells[0], cells[1]);
  }
  return rows;
}

std::wstring StatusPanelText(HWND statusBar, int panel) {
  const auto length = LOWORD(::SendMessageW(statusBar, SB_GETTEXTLENGTHW, panel - 1, 0));
  std::wstring text(length + 1, L'\0');
  ::SendMessageW(statusBar, SB_GETTEXTW, panel - 1, reinterpret_cast<LPARAM>(text.data()));
  // Drops the terminator that SB_GETTEXTW wrote into the extra character.
  text.resize(length);
  return text;
}

}  // namespace brasq::testing
