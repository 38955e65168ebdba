#include "tests/wine_startup/remote_program.h"

#include <commctrl.h>

#include <stdexcept>
#include <string>

#include "platform/win32/form1_window.h"

namespace brasq::testing {
namespace {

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
    return FALSE;
  }
  return TRUE;
}

}  // namespace

class RemoteProgram::RemoteBuffer {
 public:
  RemoteBuffer(HANDLE process, std::size_t size) : process_(process) {
    address_ = ::VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!address_) throw std::runtime_error("no memory in the program's process");
  }
  ~RemoteBuffer() { ::VirtualFreeEx(process_, address_, 0, MEM_RELEASE); }
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;

  void* At(std::size_t offset) const { return static_cast<char*>(address_) + offset; }
  void Write(std::size_t offset, const void* data, std::size_t size) const {
    ::WriteProcessMemory(process_, At(offset), data, size, nullptr);
  }
  std::wstring ReadText(std::size_t offset, std::size_t characters) const {
    std::wstring text(characters, L'\0');
    ::ReadProcessMemory(process_, At(offset), text.data(), characters * sizeof(wchar_t), nullptr);
    return text.substr(0, text.find(L'\0'));
  }

 private:
  HANDLE process_;
  void* address_ = nullptr;
};

RemoteProgram::RemoteProgram(const std::wstring& commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std::wstring mutableLine = commandLine;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
    throw std::runtime_error("the program did not start: error " + std::to_string(::GetLastError()));
  }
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
  if (::WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) ::TerminateProcess(process_.Get(), 1);
}

std::vector<std::pair<std::wstring, std::wstring>> RemoteProgram::Rows() const {
  const HWND list = ::GetDlgItem(window_, kListViewId);
  constexpr std::size_t kTextAt = sizeof(LVITEMW);
  constexpr std::size_t kTextCharacters = 1024;
  const RemoteBuffer buffer(process_.Get(), kTextAt + kTextCharacters * sizeof(wchar_t));

  std::vector<std::pair<std::wstring, std::wstring>> rows;
  const auto count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    std::wstring cells[2];
    for (int column = 0; column < 2; ++column) {
      LVITEMW item{};
      item.iSubItem = column;
      item.pszText = static_cast<wchar_t*>(buffer.At(kTextAt));
      item.cchTextMax = kTextCharacters;
      buffer.Write(0, &item, sizeof item);
      ::SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(buffer.At(0)));
      cells[column] = buffer.ReadText(kTextAt, kTextCharacters);
    }
    rows.emplace_back(cells[0], cells[1]);
  }
  return rows;
}

std::wstring RemoteProgram::Panel(int panel) const {
  const HWND status = ::GetDlgItem(window_, kStatusBarId);
  const auto length = LOWORD(::SendMessageW(status, SB_GETTEXTLENGTHW, panel - 1, 0));
  const RemoteBuffer buffer(process_.Get(), (length + 1) * sizeof(wchar_t));
  ::SendMessageW(status, SB_GETTEXTW, panel - 1, reinterpret_cast<LPARAM>(buffer.At(0)));
  return buffer.ReadText(0, length + 1);
}

DWORD RemoteProgram::Close() {
  ::PostMessageW(window_, WM_CLOSE, 0, 0);
  ::WaitForSingleObject(process_.Get(), kStartTimeoutMs);
  DWORD exitCode = STILL_ACTIVE;
  ::GetExitCodeProcess(process_.Get(), &exitCode);
  return exitCode;
}

}  // namespace brasq::testing
