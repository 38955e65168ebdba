#include "tests/wine/window_bench.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstring>
#include <fstream>

namespace brasq::testing {
namespace {

HINSTANCE ThisProgram() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
  return ::GetModuleHandleW(nullptr);
}

template <class Char>
std::optional<std::basic_string<Char>> ClipboardData(UINT format) {
  const ScopedClipboard clipboard(nullptr, /*attempts=*/50);
  if (!clipboard) return std::nullopt;
  // The clipboard keeps the data; it is only read here.
  HANDLE data = ::GetClipboardData(format);
  if (!data) return std::nullopt;
  const LockedGlobal<const Char> chars(data);
  if (!chars.Get()) return std::nullopt;
  return std::basic_string<Char>(chars.Get());
}

}  // namespace

void Pump() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

ScopedGlobal MakeDrop(const std::vector<std::wstring>& paths) {
  std::wstring list;
  for (const std::wstring& path : paths) list += path + L'\0';
  list += L'\0';
  ScopedGlobal memory(::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size() * sizeof(wchar_t)));
  const LockedGlobal<DROPFILES> drop(memory.Get());
  drop.Get()->pFiles = sizeof(DROPFILES);
  drop.Get()->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop.Get()) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
  return memory;
}

WindowBench::WindowBench() : program(ThisProgram(), startup, &messages), folder_(FreshFolder("brasq-window-")) {
  program.form.Form_Load();
  Pump();
}

WindowBench::~WindowBench() {
  ::DestroyWindow(Main());
  Pump();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

HWND WindowBench::Header() const {
  return reinterpret_cast<HWND>(::SendMessageW(Control(kListViewId), LVM_GETHEADER, 0, 0));
}

std::wstring WindowBench::WriteImage(const std::wstring& name, const std::vector<fixtures::Declare>& declares) const {
  fixtures::VBImageOptions options = fixtures::SampleProgramOptions();
  options.declares = declares;
  const auto path = folder_ / name;
  fixtures::BuildVBImage(options).WriteTo(path);
  return path.native();
}

std::wstring WindowBench::WriteOther(const std::wstring& name) const {
  const auto path = folder_ / name;
  std::ofstream(path, std::ios::binary) << "not an image";
  return path.native();
}

void WindowBench::Drop(const std::vector<std::wstring>& paths) {
  ScopedGlobal drop = MakeDrop(paths);
  // The receiver finishes the drop, which frees the memory.
  ::SendMessageW(Control(kListViewId), WM_DROPFILES, reinterpret_cast<WPARAM>(drop.Release()), 0);
  Pump();
}

void WindowBench::ClickHeader(int column) {
  RECT item{};
  ::SendMessageW(Header(), HDM_GETITEMRECT, column - 1, reinterpret_cast<LPARAM>(&item));
  const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  ::SendMessageW(Header(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageW(Header(), WM_LBUTTONUP, 0, at);
  Pump();
}

void WindowBench::Press(int buttonId) {
  ::SendMessageW(Control(buttonId), BM_CLICK, 0, 0);
  Pump();
}

WideRows WindowBench::Rows() const { return ListViewRows(Control(kListViewId)); }

std::wstring WindowBench::Panel(int panel) const { return StatusPanelText(Control(kStatusBarId), panel); }

std::optional<std::wstring> WindowBench::ClipboardText() const { return ClipboardData<wchar_t>(CF_UNICODETEXT); }
std::optional<std::string> WindowBench::ClipboardAnsiText() const { return ClipboardData<char>(CF_TEXT); }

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
