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
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win32/form1_window.h"
#include "platform/win32/scoped_handles.h"
#include "tests/fixtures/vb_image_builder.h"

namespace {

using namespace std::chrono_literals;
using Rows = std::vector<std::pair<std::wstring, std::wstring>>;

// Memory inside the program's process, for the messages that carry pointers.
class RemoteMemory {
 public:
  RemoteMemory(HANDLE process, std::size_t size)
      : process_(process), address_(::VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {}
  ~RemoteMemory() {
    if (address_) ::VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
  }
  RemoteMemory(const RemoteMemory&) = delete;
  RemoteMemory& operator=(const RemoteMemory&) = delete;

  void* Address() const { return address_; }
  // Hands the memory over to the program, which frees it (DragFinish).
  void* Release() { return std::exchange(address_, nullptr); }
  bool Write(const void* bytes, std::size_t size, std::size_t at = 0) const {
    return ::WriteProcessMemory(process_, static_cast<char*>(address_) + at, bytes, size, nullptr);
  }
  bool Read(void* bytes, std::size_t size, std::size_t at = 0) const {
    return ::ReadProcessMemory(process_, static_cast<const char*>(address_) + at, bytes, size, nullptr);
  }

 private:
  HANDLE process_;
  void* address_;
};

bool Fail(const char* what) {
  std::printf("e2e: FAILED: %s\n", what);
  return false;
}

template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

class Program {
 public:
  explicit Program(HWND window) : window_(window) {
    DWORD id = 0;
    ::GetWindowThreadProcessId(window, &id);
    process_.Reset(::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id));
  }
  bool Opened() const { return static_cast<bool>(process_); }
  HWND Control(int id) const { return ::GetDlgItem(window_, id); }

  std::wstring Panel(int panel) const {
    RemoteMemory text(process_.Get(), 1024 * sizeof(wchar_t));
    ::SendMessageW(Control(brasq::kStatusBarId), SB_GETTEXTW, panel - 1, reinterpret_cast<LPARAM>(text.Address()));
    std::wstring local(1024, L'\0');
    text.Read(local.data(), 1023 * sizeof(wchar_t));
    return local.c_str();
  }

  Rows ReadRows() const {
    const HWND list = Control(brasq::kListViewId);
    RemoteMemory item(process_.Get(), sizeof(LVITEMW) + 512 * sizeof(wchar_t));
    Rows rows;
    const auto count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
      std::wstring cells[2];
      for (int column = 0; column < 2; ++column) {
        LVITEMW request{};
        request.iSubItem = column;
        request.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(item.Address()) + sizeof(LVITEMW));
        request.cchTextMax = 512;
        item.Write(&request, sizeof request);
        ::SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(item.Address()));
        std::wstring text(512, L'\0');
        item.Read(text.data(), 511 * sizeof(wchar_t), sizeof(LVITEMW));
        cells[column] = text.c_str();
      }
      rows.emplace_back(cells[0], cells[1]);
    }
    return rows;
  }

  // A drop as the shell makes it: an HDROP in the program's memory.
  bool Drop(const std::wstring& path) const {
    std::wstring files = path + L'\0' + L'\0';
    DROPFILES header{};
    header.pFiles = sizeof header;
    header.fWide = TRUE;
    RemoteMemory drop(process_.Get(), sizeof header + files.size() * sizeof(wchar_t));
    if (!drop.Write(&header, sizeof header) || !drop.Write(files.data(), files.size() * sizeof(wchar_t), sizeof header)) {
      return false;
    }
    if (!::PostMessageW(Control(brasq::kListViewId), WM_DROPFILES, reinterpret_cast<WPARAM>(drop.Address()), 0)) {
      return false;
    }
    drop.Release();
    return true;
  }

  void ClickHeader(int column) const {
    const HWND header = reinterpret_cast<HWND>(::SendMessageW(Control(brasq::kListViewId), LVM_GETHEADER, 0, 0));
    RemoteMemory rect(process_.Get(), sizeof(RECT));
    ::SendMessageW(header, HDM_GETITEMRECT, column - 1, reinterpret_cast<LPARAM>(rect.Address()));
    RECT item{};
    rect.Read(&item, sizeof item);
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    ::SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(header, WM_LBUTTONUP, 0, at);
  }

 private:
  HWND window_;
  brasq::ScopedHandle process_;
};

std::wstring Wide(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

std::wstring ClipboardText() {
  const brasq::ScopedClipboard clipboard(nullptr, /*attempts=*/250);
  if (!clipboard) return {};
  HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
  if (!data) return {};
  const brasq::LockedGlobal<const wchar_t> chars(data);
  return chars.Get() ? chars.Get() : L"";
}

bool Drive(HWND window) {
  Program program(window);
  if (!program.Opened()) return Fail("cannot reach the program's process");

  // A sample image under a name that code page 936 cannot spell.
  const brasq::fixtures::VBImageOptions options = brasq::fixtures::SampleProgramOptions();
  const auto path = std::filesystem::temp_directory_path() / L"样本 한글.exe";
  brasq::fixtures::BuildVBImage(options).WriteTo(path);
  Rows expected;
  for (const auto& declare : options.declares) {
    std::string library = *declare.library;
    if (library.find('.') == std::string::npos) library += ".dll";
    expected.emplace_back(Wide(*declare.function), Wide(library));
  }

  if (!program.Drop(path.native())) return Fail("the drop could not be sent");
  const std::wstring count = L"计数: " + std::to_wstring(expected.size());
  if (!WaitFor([&] { return program.Panel(1) == count; }, 10s)) return Fail("panel 1 never showed the count");
  if (program.Panel(2) != path.native()) return Fail("panel 2 does not show the dropped path");
  if (program.ReadRows() != expected) return Fail("the rows are not the image's declares in table order");
  std::printf("e2e: dropped a file with a Chinese and Korean name, %zu rows\n", expected.size());

  program.ClickHeader(2);
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return _wcsicmp(a.second.c_str(), b.second.c_str()) < 0; });
  if (program.ReadRows() != expected) return Fail("a click on the library header did not sort by library");
  std::printf("e2e: sorted by library\n");

  ::SendMessageW(program.Control(brasq::kCopyButtonId), BM_CLICK, 0, 0);
  std::wstring lines;
  for (const auto& [name, library] : expected) {
    lines += name + std::wstring(name.size() < 50 ? 50 - name.size() : 1, L' ') + library + L"\r\n";
  }
  if (ClipboardText() != lines) return Fail("the clipboard does not hold the rows as fixed-width text");
  std::printf("e2e: copied %zu lines\n", expected.size());
  std::filesystem::remove(path);

  RECT outer{};
  ::GetWindowRect(window, &outer);
  std::printf("WINDOW %ld %ld %ld %ld\n", outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top);
  return true;
}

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
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  const HWND window = FindProgramWindow();
  if (!window) return Fail("no visible window captioned Brasquellotherin") ? 0 : 1;
  if (mode == L"drive") return Drive(window) ? 0 : 1;
  if (mode == L"close") {
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    return WaitFor([&] { return !::IsWindow(window); }, 10s) ? 0 : 1;
  }
  std::printf("usage: brasq_e2e_driver.exe drive|close\n");
  return 2;
}
