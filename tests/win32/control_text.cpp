/*
 * Reads list-view cells and status-bar text, and clicks a header column, through buffers placed in
 * the process that owns the control. Each function opens that process, allocates RemoteMemory
 * there, sends a message whose pointer lands in that memory, and copies the result back. The
 * handle and the buffer are released when the function returns.
 */
#include "tests/win32/control_text.h"

#include <commctrl.h>

#include <stdexcept>

#include "platform/win32/scoped_handles.h"
#include "tests/win32/remote_memory.h"

namespace brasq::testing {
namespace {

// The limit for each cell; the list view cuts longer text to cchTextMax - 1 characters.
constexpr std::size_t kTextCharacters = 1024;

// The process that owns `window`, open for reading and writing its memory.
ScopedHandle ProcessOf(HWND window) {
  // If the window is gone, id stays 0, OpenProcess fails and ProcessOf throws.
  DWORD id = 0;
  ::GetWindowThreadProcessId(window, &id);
  ScopedHandle process(::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id));
  if (!process) throw std::runtime_error("cannot reach the window's process");
  return process;
}

}  // namespace

WideRows ListViewRows(HWND list) {
  const ScopedHandle process = ProcessOf(list);
  // The LVITEMW sits at offset 0 and the text area directly after it, so one allocation serves
  // both, and pszText holds the text area's remote address.
  constexpr std::size_t kTextAt = sizeof(LVITEMW);
  const RemoteMemory buffer(process.Get(), kTextAt + kTextCharacters * sizeof(wchar_t));
  WideRows rows;
  const auto count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    std::wstring cells[2];
    for (int column = 0; column < 2; ++column) {
      LVITEMW item{};
      item.iSubItem = column;
      item.pszText = static_cast<wchar_t*>(buffer.At(kTextAt));
      item.cchTextMax = static_cast<int>(kTextCharacters);
      // The item is rewritten for each cell because iSubItem changes from column to column.
      buffer.Write(0, &item, sizeof item);
      ::SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(buffer.At()));
      cells[column] = buffer.ReadText(kTextAt, kTextCharacters);
    }
    rows.emplace_back(cells[0], cells[1]);
  }
  return rows;
}

std::wstring StatusPanelText(HWND statusBar, int panel) {
  const ScopedHandle process = ProcessOf(statusBar);
  // Panels are counted from 1, but the messages take a zero-based index; the low word holds the
  // length and the high word does not.
  const auto length = LOWORD(::SendMessageW(statusBar, SB_GETTEXTLENGTHW, panel - 1, 0));
  // One extra character leaves room for the terminator.
  const RemoteMemory buffer(process.Get(), (length + 1) * sizeof(wchar_t));
  ::SendMessageW(statusBar, SB_GETTEXTW, panel - 1, reinterpret_cast<LPARAM>(buffer.At()));
  return buffer.ReadText(0, length + 1);
}

void ClickColumnHeader(HWND list, int column) {
  const HWND header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
  const ScopedHandle process = ProcessOf(header);
  const RemoteMemory buffer(process.Get(), sizeof(RECT));
  ::SendMessageW(header, HDM_GETITEMRECT, column - 1, reinterpret_cast<LPARAM>(buffer.At()));
  RECT item{};
  buffer.Read(0, &item, sizeof item);
  // Aims at the middle of the header item: left 0, right 100, top 0, bottom 20 gives (50, 10).
  const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  ::SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageW(header, WM_LBUTTONUP, 0, at);
}

}  // namespace brasq::testing
