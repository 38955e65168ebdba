#pragma once
// The real Form1 window in the test process, with recorded message boxes, and
// the ways a user or the shell reaches it: drops, header clicks, button
// presses, the clipboard, the controls' texts and places.
#include <windows.h>

#include <string>
#include <vector>

#include "gui/form1_program.h"
#include "tests/fixtures/fixture_folder.h"
#include "tests/ui/fakes.h"
#include "tests/win32/control_text.h"

namespace brasq::testing {

// Shows the window and nothing more: the window keeps its creation font and
// place. Counts the closes.
class ShowOnlyStartup final : public FormStartup {
 public:
  void Form_Load(WindowPlacement& window, const OpenFileInWindow&) override { window.Show(); }
  void Form_Unload(const WindowPlacement&) override { ++unloads; }
  int unloads = 0;
};

class WindowBench {
 public:
  // Creates the window and raises Form_Load, which shows it.
  WindowBench();
  ~WindowBench();
  WindowBench(const WindowBench&) = delete;
  WindowBench& operator=(const WindowBench&) = delete;

  HWND Main() const { return program.window.Handle(); }
  HWND Control(int id) const { return ::GetDlgItem(Main(), id); }

  // Drops `paths` on the list as the shell does: WM_DROPFILES with an HDROP.
  void Drop(const std::vector<std::wstring>& paths);
  void ClickHeader(int column);
  void Press(int buttonId);

  WideRows Rows() const;
  std::wstring Panel(int panel) const;
  // A control's place in the client area, in pixels.
  PixelRect Place(int id) const;
  RECT Client() const;

  // Fixture images, removed with the bench.
  fixtures::FixtureFolder folder{L"brasq-window"};
  RecordingMessages messages;
  ShowOnlyStartup startup;
  Form1Program program;
};

}  // namespace brasq::testing
