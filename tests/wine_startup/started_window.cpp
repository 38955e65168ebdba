/*
 * Builds the real Form1 window in the test process over the real settings, number format and
 * registry, raises Form_Load and pumps messages so start-up has finished before a test looks.
 */
#include "tests/wine_startup/started_window.h"

#include <commctrl.h>

#include "tests/ui/fakes.h"
#include "tests/win32/pump.h"

namespace brasq::testing {
StartedWindow::StartedWindow(std::wstring arguments)
    : startup(settings, numbers, registry, std::move(arguments)),
      program(::GetModuleHandleW(nullptr), startup, &messages) {
  // The recorder gets the handle before Form_Load so each message can note whether the window was
  // visible.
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

WideRows StartedWindow::Rows() const { return ListViewRows(::GetDlgItem(Handle(), kListViewId)); }

std::wstring StartedWindow::Panel(int panel) const {
  return StatusPanelText(::GetDlgItem(Handle(), kStatusBarId), panel);
}

RECT CreationOuterRect() {
  NoStartup none;
  const Form1Program created(::GetModuleHandleW(nullptr), none);
  RECT outer{};
  ::GetWindowRect(created.window.Handle(), &outer);
  return outer;
}

int PixelsAt(HWND window, float twips) {
  // The twips are truncated to whole twips before MulDiv: 9000 twips at 96 DPI give 600 pixels.
  return ::MulDiv(static_cast<int>(twips), static_cast<int>(::GetDpiForWindow(window)), 1440);
}

}  // namespace brasq::testing
