/*
 * Starts the program as a separate process. It then polls every 50 ms until a visible top-level
 * window of that process has the program's caption. The list view and status bar of that window
 * are read through the control helpers. Close posts WM_CLOSE and collects the exit code, and the
 * destructor terminates a process still running.
 */
#include "tests/wine_startup/remote_program.h"

#include <commctrl.h>

#include <stdexcept>
#include <string>

#include "gui/control_ids.h"

namespace brasq::testing {
namespace {

// The same limit bounds the idle wait, the window search, the WM_NULL round trip and the wait for
// exit in Close.
constexpr DWORD kStartTimeoutMs = 30000;

struct WindowSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK FindProgramWindow(HWND window, LPARAM context) {
  auto& search = *reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  wchar_t caption[64] = {};
  ::GetWindowTextW(window, caption, 64);
  if (owner == search.processId && ::IsWindowVisible(window) && std::wstring(caption) == L"Brasquellotherin") {
    search.found = window;
    // Returning FALSE stops EnumWindows at the first match.
    return FALSE;
  }
  return TRUE;
}

}  // namespace

RemoteProgram::RemoteProgram(const std::wstring& commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // CreateProcessW may write into its command-line buffer, so it gets a modifiable copy.
  std::wstring mutableLine = commandLine;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
    throw std::runtime_error("the program did not start: error " + std::to_string(::GetLastError()));
  }
  // The thread handle is not needed beyond this scope.
  const ScopedHandle thread(started.hThread);
  process_.Reset(started.hProcess);
  processId_ = started.dwProcessId;
  ::WaitForInputIdle(process_.Get(), kStartTimeoutMs);
  const DWORD deadline = ::GetTickCount() + kStartTimeoutMs;
  WindowSearch search{processId_, nullptr};
  while (!search.found && ::GetTickCount() < deadline) {
    ::EnumWindows(&FindProgramWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.found) ::Sleep(50);
  }
  if (!search.found) throw std::runtime_error("the program's window did not appear");
  window_ = search.found;
  // Start-up, the command line's load included, has ended once the window
  // answers a message.
  DWORD_PTR ignored = 0;
  ::SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_BLOCK, kStartTimeoutMs, &ignored);
}

RemoteProgram::~RemoteProgram() {
  // A zero timeout only checks whether the process has already ended.
  if (::WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) ::TerminateProcess(process_.Get(), 1);
}

WideRows RemoteProgram::Rows() const { return ListViewRows(::GetDlgItem(window_, kListViewId)); }

std::wstring RemoteProgram::Panel(int panel) const {
  return StatusPanelText(::GetDlgItem(window_, kStatusBarId), panel);
}

DWORD RemoteProgram::Close() {
  ::PostMessageW(window_, WM_CLOSE, 0, 0);
  ::WaitForSingleObject(process_.Get(), kStartTimeoutMs);
  // STILL_ACTIVE stays the result if the process did not end within the timeout.
  DWORD exitCode = STILL_ACTIVE;
  ::GetExitCodeProcess(process_.Get(), &exitCode);
  return exitCode;
}

}  // namespace brasq::testing
