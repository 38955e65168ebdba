#include "tests/wine_startup/started_window.h"

#include <commctrl.h>

#include "platform/win32/form1_window.h"
#include "tests/ui/fakes.h"

namespace brasq::testing {
namespace {

// Handles what the window posted to itself; a quit message from a closed
// window is dropped, the test thread has no message loop to end.
void Pump() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

std::wstring WindowText(HWND control, UINT lengthMessage, UINT textMessage, WPARAM which) {
  const auto length = LOWORD(::SendMessageW(control, lengthMessage, which, 0));
  std::wstring text(length + 1, L'\0');
  ::SendMessageW(control, textMessage, which, reinterpret_cast<LPARAM>(text.data()));
  text.resize(length);
  return text;
}

}  // namespace

StartedWindow::StartedWindow(std::wstring arguments)
    : startup(settings, numbers, registry, std::move(arguments)),
      program(::GetModuleHandleW(nullptr), startup, &messages) {
  messages.window = Handle();
  program.form.Form_Load();
  Pump();
}

RECT StartedWindow::Outer() const {
  RECT outer{};
  ::GetWindowRect(Handle(), &outer);
  return outer;
}

void StartedWindow::Close() {
  ::SendMessageW(Handle(), WM_CLOSE, 0, 0);
  Pump();
}

std::vector<std::pair<std::wstring, std::wstring>> StartedWindow::Rows() const {
  const HWND list = ::GetDlgItem(Handle(), kListViewId);
  std::vector<std::pair<std::wstring, std::wstring>> rows;
  const auto count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    std::wstring cells[2];
    for (int column = 0; column < 2; ++column) {
      wchar_t text[512] = {};
      LVITEMW item{};
      item.iSubItem = column;
      item.pszText = text;
      item.cchTextMax = 512;
      ::SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
      cells[column] = text;
    }
    rows.emplace_back(cells[0], cells[1]);
  }
  return rows;
}

std::wstring StartedWindow::Panel(int panel) const {
  return WindowText(::GetDlgItem(Handle(), kStatusBarId), SB_GETTEXTLENGTHW, SB_GETTEXTW, panel - 1);
}

RECT CreationOuterRect() {
  NoStartup none;
  const Form1Program created(::GetModuleHandleW(nullptr), none);
  RECT outer{};
  ::GetWindowRect(created.window.Handle(), &outer);
  return outer;
}

int PixelsAt(HWND window, float twips) {
  return ::MulDiv(static_cast<int>(twips), static_cast<int>(::GetDpiForWindow(window)), 1440);
}

}  // namespace brasq::testing
