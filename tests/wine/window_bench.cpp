/*
 * Builds the real Form1 window inside the test process and drives it as a user would. The
 * constructor initialises the common controls, then creates the program with the bench's startup
 * and recording message boxes; `program` is declared after both, so they exist when it receives
 * them. Every action sends one message and then calls Pump, so follow-up messages are handled
 * before the test reads rows, panels or places.
 */
#include "tests/wine/window_bench.h"

#include <commctrl.h>

#include "tests/win32/dropped_files.h"
#include "tests/win32/pump.h"

namespace brasq::testing {
namespace {

HINSTANCE ThisProgram() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
  return ::GetModuleHandleW(nullptr);
}

}  // namespace

// ThisProgram runs inside the member initialiser, so the list view and status bar classes are
// registered before Form1Program creates its controls.
WindowBench::WindowBench() : program(ThisProgram(), startup, &messages) {
  program.form.Form_Load();
  Pump();
}

WindowBench::~WindowBench() {
  ::DestroyWindow(Main());
  Pump();
}

void WindowBench::Drop(const std::vector<std::wstring>& paths) {
  SendDrop(Control(kListViewId), paths);
  Pump();
}

void WindowBench::ClickHeader(int column) {
  ClickColumnHeader(Control(kListViewId), column);
  Pump();
}

void WindowBench::Press(int buttonId) {
  ::SendMessageW(Control(buttonId), BM_CLICK, 0, 0);
  Pump();
}

WideRows WindowBench::Rows() const { return ListViewRows(Control(kListViewId)); }

std::wstring WindowBench::Panel(int panel) const { return StatusPanelText(Control(kStatusBarId), panel); }

// GetWindowRect gives screen pixels, and mapping both corners into Main's client area makes the
// list at the top left come out as {0, 0, ...}.
PixelRect WindowBench::Place(int id) const {
  RECT rect{};
  ::GetWindowRect(Control(id), &rect);
  ::MapWindowPoints(nullptr, Main(), reinterpret_cast<POINT*>(&rect), 2);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

RECT WindowBench::Client() const {
  RECT client{};
  ::GetClientRect(Main(), &client);
  return client;
}

}  // namespace brasq::testing
