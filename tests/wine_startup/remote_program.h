#pragma once
// Brasquellotherin.exe started in a process of its own, as Explorer starts it,
// and read from outside: its window found by caption, the list view's rows and
// the status bar's panels read through memory in the program's process.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/win32/scoped_handles.h"
#include "tests/win32/control_text.h"

namespace brasq::testing {

class RemoteProgram {
 public:
  // Starts the command line (program and arguments, as CreateProcess takes
  // it) and waits until its main window is visible and answers messages.
  explicit RemoteProgram(const std::wstring& commandLine);
  // Ends the program if a test left it running.
  ~RemoteProgram();
  RemoteProgram(const RemoteProgram&) = delete;
  RemoteProgram& operator=(const RemoteProgram&) = delete;

  HWND Window() const { return window_; }
  WideRows Rows() const;
  std::wstring Panel(int panel) const;

  // Closes the window as the user does and waits for the program to end;
  // returns its exit code.
  DWORD Close();

 private:
  ScopedHandle process_;
  DWORD processId_ = 0;
  HWND window_ = nullptr;
};

}  // namespace brasq::testing
