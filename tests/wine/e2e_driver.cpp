// Drives Brasquellotherin.exe from a second process, as a user would: finds the
// window by its caption, drops a file on the list, reads the rows and panels,
// clicks a column header, presses Copy and reads the clipboard.
//   brasq_e2e_driver.exe drive   prints "WINDOW left top width height" on success
//   brasq_e2e_driver.exe close   closes the window and waits for it to go
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gui/control_ids.h"
#include "tests/fixtures/fixture_folder.h"
#include "tests/win32/clipboard_text.h"
#include "tests/win32/control_text.h"
#include "tests/win32/dropped_files.h"

namespace {

using namespace std::chrono_literals;
using brasq::testing::WideRows;

// Prints the failure and returns false, so a bool function can end with return Fail(...); in
// wmain, Fail(...) ? 0 : 1 therefore always gives 1.
bool Fail(const char* what) {
  std::printf("e2e: FAILED: %s\n", what);
  return false;
}

// Polls every 50 ms until the condition holds or the limit has passed; a condition that is already
// true returns at once, and after the deadline the condition gets one more check before false is
// returned.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// The program's window and its controls, reached from this process.
class Program {
 public:
  // Holds only the top-level handle; each accessor looks its control up by id with GetDlgItem on
  // every call.
  explicit Program(HWND window) : window_(window) {}
  HWND Control(int id) const { return ::GetDlgItem(window_, id); }
  std::wstring Panel(int panel) const { return brasq::testing::StatusPanelText(Control(brasq::kStatusBarId), panel); }
  WideRows ReadRows() const { return brasq::testing::ListViewRows(Control(brasq::kListViewId)); }
  // The drop is posted, so the other process handles it later; Drive learns that it is done by
  // waiting on the status bar.
  bool Drop(const std::wstring& path) const { return brasq::testing::PostDrop(Control(brasq::kListViewId), {path}); }
  void ClickHeader(int column) const { brasq::testing::ClickColumnHeader(Control(brasq::kListViewId), column); }

 private:
  HWND window_;
};

// Widens each char on its own to one wchar_t, which gives the same text only for ASCII input.
std::wstring Wide(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

bool Drive(HWND window) {
  const Program program(window);

  // A sample image under a name that code page 936 cannot spell.
  const brasq::fixtures::FixtureFolder folder(L"brasq-e2e");
  const std::vector<brasq::fixtures::StoredDeclare> declares = brasq::fixtures::SampleProgramOptions().declares;
  const std::wstring path = folder.WriteImage(L"样本 한글.exe", declares);
  WideRows expected;
  for (const auto& declare : declares) {
    // Both optional-looking fields are dereferenced, so every sample declare must carry a library
    // and a function. A library with no dot gets .dll, as the window shows it: kernel32 becomes
    // kernel32.dll, while a name that already holds a dot is kept.
    std::string library = *declare.library;
    if (library.find('.') == std::string::npos) library += ".dll";
    expected.emplace_back(Wide(*declare.function), Wide(library));
  }

  if (!program.Drop(path)) return Fail("the drop could not be sent");
  // Panel 1 shows the row count, e.g. 计数: 4 for four declares; waiting for it is how the driver
  // knows that the posted drop has been handled.
  const std::wstring count = L"计数: " + std::to_wstring(expected.size());
  if (!WaitFor([&] { return program.Panel(1) == count; }, 10s)) return Fail("panel 1 never showed the count");
  if (program.Panel(2) != path) return Fail("panel 2 does not show the dropped path");
  if (program.ReadRows() != expected) return Fail("the rows are not the image's declares in table order");
  std::printf("e2e: dropped a file with a Chinese and Korean name, %zu rows\n", expected.size());

  program.ClickHeader(2);
  // Column 2 is the library column. stable_sort with a case-insensitive compare keeps rows that
  // share a library in their table order, which is the order the click must leave them in.
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return _wcsicmp(a.second.c_str(), b.second.c_str()) < 0; });
  if (program.ReadRows() != expected) return Fail("a click on the library header did not sort by library");
  std::printf("e2e: sorted by library\n");

  ::SendMessageW(program.Control(brasq::kCopyButtonId), BM_CLICK, 0, 0);
  std::wstring lines;
  for (const auto& [name, library] : expected) {
    // Pads each name to 50 characters with at least one space: Sleep (5 characters) gets 45
    // spaces, while a 60-character name gets 1.
    lines += name + std::wstring(name.size() < 50 ? 50 - name.size() : 1, L' ') + library + L"\r\n";
  }
  if (brasq::testing::ClipboardText() != lines) return Fail("the clipboard does not hold the rows as fixed-width text");
  std::printf("e2e: copied %zu lines\n", expected.size());

  RECT outer{};
  ::GetWindowRect(window, &outer);
  std::printf("WINDOW %ld %ld %ld %ld\n", outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top);
  return true;
}

// Retries for up to 60 s until a window with the program's caption is visible and answers WM_NULL
// within 5 s, which shows that its message loop is running. It returns whatever the last lookup
// found.
HWND FindProgramWindow() {
  HWND window = nullptr;
  WaitFor(
      [&] {
        window = ::FindWindowW(nullptr, L"Brasquellotherin");
        DWORD_PTR ignored = 0;
        return window && ::IsWindowVisible(window) &&
               ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
      },
      60s);
  return window;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // With no argument the mode is empty and ends in the usage text, but only after the window has
  // been found.
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  const HWND window = FindProgramWindow();
  if (!window) return Fail("no visible window captioned Brasquellotherin") ? 0 : 1;
  if (mode == L"drive") {
    try {
      return Drive(window) ? 0 : 1;
    } catch (const std::exception& error) {
      // An exception from the fixtures or the reads is printed as a failure instead of ending the
      // process.
      return Fail(error.what()) ? 0 : 1;
    }
  }
  if (mode == L"close") {
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    // The close is posted, so success means the handle stops being a window within 10 s.
    return WaitFor([&] { return !::IsWindow(window); }, 10s) ? 0 : 1;
  }
  std::printf("usage: brasq_e2e_driver.exe drive|close\n");
  return 2;
}
