#pragma once
// The real Form1 window in the test process, with recorded message boxes, and
// the ways a user or the shell reaches it: drops, header clicks, button
// presses, the clipboard, the controls' texts and places.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/form1_program.h"
#include "platform/win32/scoped_handles.h"
#include "tests/ui/fakes.h"
#include "tests/wine/control_text.h"

namespace brasq::testing {

class ShowOnlyStartup final : public FormStartup {
 public:
  void Form_Load(Form1& form) override { form.Window().Show(); }
  void Form_Unload(Form1&) override { ++unloads; }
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
  HWND Header() const;

  // Fixture images in a folder of their own, removed with the bench.
  std::wstring WriteImage(const std::wstring& name, const std::vector<fixtures::Declare>& declares) const;
  std::wstring WriteOther(const std::wstring& name) const;
  std::wstring Folder() const { return folder_.native(); }

  // Drops `paths` on the list as the shell does: WM_DROPFILES with an HDROP.
  void Drop(const std::vector<std::wstring>& paths);
  void ClickHeader(int column);
  void Press(int buttonId);

  WideRows Rows() const;
  std::wstring Panel(int panel) const;
  std::optional<std::wstring> ClipboardText() const;
  std::optional<std::string> ClipboardAnsiText() const;
  // A control's place in the client area, in pixels.
  PixelRect Place(int id) const;
  RECT Client() const;

  RecordingMessages messages;
  ShowOnlyStartup startup;
  Form1Program program;

 private:
  std::filesystem::path folder_;
};

// Runs the queued messages of this thread.
void Pump();

// A HDROP as the shell hands it over: DROPFILES with wide paths, double-NUL ended.
ScopedGlobal MakeDrop(const std::vector<std::wstring>& paths);

}  // namespace brasq::testing
