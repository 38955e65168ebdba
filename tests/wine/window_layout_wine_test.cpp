// The real window's controls, texts and places, at 96 DPI and after a DPI
// change, through resizing, minimizing and restoring.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include "tests/win32/pump.h"
#include "tests/wine/window_bench.h"

namespace brasq::testing {
namespace {

// The buffer starts zeroed, so a failed read gives an empty string; longer captions are cut to 255
// characters.
std::wstring TextOf(HWND window) {
  wchar_t buffer[256] = {};
  ::GetWindowTextW(window, buffer, 256);
  return buffer;
}

// WM_GETFONT gives the font handle and GetObjectW fills the LOGFONTW from it; if no font handle
// comes back, the read fails and the zeroed font is returned.
LOGFONTW FontOf(HWND control) {
  LOGFONTW font{};
  ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font;
}

// Resizes the window so that its client area is `width` × `height` pixels.
void SetClientSize(HWND window, int width, int height) {
  // AdjustWindowRectExForDpi grows the wanted client rectangle by the frame that the window's own
  // styles take at its current DPI (FALSE: no menu), so the outer size passed to SetWindowPos
  // yields exactly width × height of client area.
  RECT outer{0, 0, width, height};
  ::AdjustWindowRectExForDpi(&outer, static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE)), ::GetDpiForWindow(window));
  ::SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER);
  Pump();
}

// The status bar picks its own height, so the expected places are written relative to it.
int StatusBarHeight(const WindowBench& bench) { return bench.Place(kStatusBarId).Height; }

TEST(WindowWine, CaptionControlsAndTexts) {
  WindowBench bench;
  EXPECT_EQ(TextOf(bench.Main()), L"Brasquellotherin");
  EXPECT_EQ(TextOf(bench.Control(kOpenButtonId)), L"打开");
  EXPECT_EQ(TextOf(bench.Control(kCopyButtonId)), L"复制");
  const LONG_PTR style = ::GetWindowLongPtrW(bench.Main(), GWL_STYLE);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_TRUE(style & WS_MAXIMIZEBOX);
  EXPECT_TRUE(style & WS_THICKFRAME);
  EXPECT_NE(::GetClassLongPtrW(bench.Main(), GCLP_HICON), 0u) << "the program's own icon";
  EXPECT_NE(::GetClassLongPtrW(bench.Main(), GCLP_HICONSM), 0u);

  const HWND list = bench.Control(kListViewId);
  // LVS_TYPEMASK isolates the view bits, so only report view passes.
  EXPECT_EQ(::GetWindowLongPtrW(list, GWL_STYLE) & LVS_TYPEMASK, LVS_REPORT);
  const wchar_t* headers[] = {L"引用函数", L"库名称"};
  for (int column = 0; column < 2; ++column) {
    wchar_t text[64] = {};
    LVCOLUMNW item{};
    item.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    item.pszText = text;
    item.cchTextMax = 64;
    ASSERT_TRUE(::SendMessageW(list, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&item)));
    EXPECT_STREQ(text, headers[column]);
    // At 96 DPI a pixel is 15 twips: 3000 / 15 = 200.
    EXPECT_EQ(item.cx, 200) << "3000 twips at 96 DPI";
    EXPECT_EQ(item.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
  }
  EXPECT_EQ(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
  // The system's colours, named outright or left to the control's default.
  const auto isSystem = [](LRESULT colour, int index) {
    return colour == static_cast<LRESULT>(CLR_DEFAULT) || colour == static_cast<LRESULT>(::GetSysColor(index));
  };
  EXPECT_TRUE(isSystem(::SendMessageW(list, LVM_GETTEXTCOLOR, 0, 0), COLOR_WINDOWTEXT));
  EXPECT_TRUE(isSystem(::SendMessageW(list, LVM_GETBKCOLOR, 0, 0), COLOR_WINDOW));
  const LOGFONTW font = FontOf(list);
  EXPECT_STREQ(font.lfFaceName, L"宋体");
  // A negative lfHeight is a character height: 9 pt × 96 / 72 = 12 pixels.
  EXPECT_EQ(font.lfHeight, -12) << "9 points at 96 DPI";
  EXPECT_EQ(font.lfWeight, FW_NORMAL);

  // Two parts: panel 1 for the count and panel 2 for the path, both empty before any file.
  EXPECT_EQ(::SendMessageW(bench.Control(kStatusBarId), SB_GETPARTS, 0, 0), 2);
  EXPECT_EQ(bench.Panel(1), L"");
  EXPECT_EQ(bench.Panel(2), L"");
}

TEST(WindowWine, TabOrderDefaultButtonAndFocus) {
  WindowBench bench;
  EXPECT_EQ(::GetFocus(), bench.Control(kOpenButtonId)) << "the focus starts on the Open button";
  EXPECT_EQ(LOWORD(::SendMessageW(bench.Main(), DM_GETDEFID, 0, 0)), kOpenButtonId);
  EXPECT_EQ(::GetWindowLongPtrW(bench.Control(kOpenButtonId), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  HWND at = bench.Control(kOpenButtonId);
  std::vector<HWND> order;
  // Three steps from Open must come back to Open, which proves there are exactly three tab stops:
  // list, Copy, Open.
  for (int i = 0; i < 3; ++i) order.push_back(at = ::GetNextDlgTabItem(bench.Main(), at, FALSE));
  EXPECT_EQ(order, (std::vector<HWND>{bench.Control(kListViewId), bench.Control(kCopyButtonId),
                                      bench.Control(kOpenButtonId)}));
}

TEST(WindowWine, OnlyTheListAcceptsDroppedFiles) {
  WindowBench bench;
  EXPECT_TRUE(::GetWindowLongPtrW(bench.Control(kListViewId), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  // Each other window, the main one included, must lack WS_EX_ACCEPTFILES, so a drop is taken only
  // on the list.
  for (HWND other : {bench.Main(), bench.Control(kOpenButtonId), bench.Control(kCopyButtonId),
                     bench.Control(kStatusBarId)}) {
    EXPECT_FALSE(::GetWindowLongPtrW(other, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  }
}

TEST(WindowWine, CreationSizeLayoutAt96Dpi) {
  WindowBench bench;
  ASSERT_EQ(bench.program.window.Dpi(), 96);
  const RECT client = bench.Client();
  // 8100 / 15 = 540 and 4845 / 15 = 323.
  EXPECT_EQ(client.right, 540) << "8100 twips";
  EXPECT_EQ(client.bottom, 323) << "4845 twips";
  const int bar = StatusBarHeight(bench);
  // The list is 1395 twips narrower than the client area: 1395 / 15 = 93, and 540 − 93 = 447.
  EXPECT_EQ(bench.Place(kListViewId), (PixelRect{0, 0, 447, 323 - bar}));
  // The buttons start 1295 twips left of the right edge: 1295 / 15 = 86.3, so 540 − 86 = 454.
  EXPECT_EQ(bench.Place(kOpenButtonId), (PixelRect{454, 8, 73, 22}));
  EXPECT_EQ(bench.Place(kCopyButtonId), (PixelRect{454, 40, 73, 22}));
  EXPECT_EQ(bench.Place(kStatusBarId), (PixelRect{0, 323 - bar, 540, bar}));
  int edges[2] = {};
  ::SendMessageW(bench.Control(kStatusBarId), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  EXPECT_EQ(edges[0], 133) << "2000 twips";
  // 7790 / 15 = 519.3, truncated to 519, just as 2000 / 15 = 133.3 gives 133.
  EXPECT_EQ(edges[1], 519) << "2000 + 5790 twips";
}

// Passes the current outer rectangle as the suggested one, so the outer size stays and only the
// DPI changes; the same value goes in both halves of wParam.
void ChangeDpi(HWND window, int dpi) {
  RECT outer{};
  ::GetWindowRect(window, &outer);
  ::SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&outer));
  Pump();
}

TEST(WindowWine, ResizeMinimizeRestoreMaximize) {
  WindowBench bench;
  SetClientSize(bench.Main(), 700, 400);
  const int bar = StatusBarHeight(bench);
  // 700 − 93 = 607, and the buttons sit at 700 − 86 = 614.
  const PixelRect wideList{0, 0, 607, 400 - bar};
  EXPECT_EQ(bench.Place(kListViewId), wideList);
  EXPECT_EQ(bench.Place(kOpenButtonId), (PixelRect{614, 8, 73, 22}));
  EXPECT_EQ(bench.Place(kCopyButtonId), (PixelRect{614, 40, 73, 22}));

  ::ShowWindow(bench.Main(), SW_MINIMIZE);
  Pump();
  ASSERT_TRUE(::IsIconic(bench.Main()));
  // Minimizing shrinks the client area, yet the controls keep the places they had at 700 × 400.
  EXPECT_EQ(bench.Place(kListViewId), wideList) << "minimized: nothing moves";
  EXPECT_EQ(bench.Place(kOpenButtonId).Left, 614);

  ::ShowWindow(bench.Main(), SW_RESTORE);
  Pump();
  EXPECT_EQ(bench.Client().right, 700);
  EXPECT_EQ(bench.Place(kListViewId), wideList);

  ::ShowWindow(bench.Main(), SW_MAXIMIZE);
  Pump();
  const RECT client = bench.Client();
  ASSERT_GT(client.right, 700);
  // The same 93-pixel and 86-pixel offsets from the right edge hold at the maximized size.
  EXPECT_EQ(bench.Place(kListViewId), (PixelRect{0, 0, client.right - 93, client.bottom - StatusBarHeight(bench)}));
  EXPECT_EQ(bench.Place(kOpenButtonId).Left, client.right - 86);
}

TEST(WindowWine, NarrowWindowKeepsTheListWidthWhileTheButtonsMove) {
  WindowBench bench;
  // At 192 DPI (7.5 twips a pixel) the client area can be narrower than the
  // 1395 twips of a button and its margins without going below the smallest
  // window the system allows.
  ChangeDpi(bench.Main(), 192);
  SetClientSize(bench.Main(), 400, 300);
  const int bar = StatusBarHeight(bench);
  // 1395 twips / 7.5 = 186 pixels, so a 400-pixel client area leaves 400 − 186 = 214 for the list.
  EXPECT_EQ(bench.Place(kListViewId), (PixelRect{0, 0, 214, 300 - bar}));
  SetClientSize(bench.Main(), 150, 200);
  ASSERT_EQ(bench.Client().right, 150);
  // At 150 pixels the list keeps the 214 it had instead of shrinking, so it runs past the client
  // area.
  EXPECT_EQ(bench.Place(kListViewId), (PixelRect{0, 0, 214, 200 - bar}));
  // 150 pixels × 7.5 = 1125 twips; 1125 − 1295 = −170 twips, about −22.7 pixels, placed at −23.
  EXPECT_EQ(bench.Place(kOpenButtonId).Left, -23) << "1125 - 1295 twips";
  EXPECT_EQ(bench.Place(kCopyButtonId).Left, -23);
}

TEST(WindowWine, DpiChangePlacesEverythingAtTheNewDpi) {
  WindowBench bench;
  RECT outer{};
  ::GetWindowRect(bench.Main(), &outer);
  // A 3/2 larger rectangle matches the step from 96 to 144 DPI.
  RECT suggested{outer.left, outer.top, outer.left + (outer.right - outer.left) * 3 / 2,
                 outer.top + (outer.bottom - outer.top) * 3 / 2};
  ::SendMessageW(bench.Main(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  Pump();
  ASSERT_EQ(bench.program.window.Dpi(), 144);
  const RECT client = bench.Client();
  // At 144 DPI a pixel is 10 twips: the list is 1395 twips narrower than the
  // client area and the buttons start 1295 twips left of its right edge.
  EXPECT_EQ(bench.Place(kListViewId), (PixelRect{0, 0, client.right - 139, client.bottom - StatusBarHeight(bench)}));
  // The top edges scale by 3/2 as well: 8 → 12 and 40 → 60.
  EXPECT_EQ(bench.Place(kOpenButtonId), (PixelRect{client.right - 129, 12, 110, 33}));
  EXPECT_EQ(bench.Place(kCopyButtonId), (PixelRect{client.right - 129, 60, 110, 33}));
  EXPECT_EQ(FontOf(bench.Control(kListViewId)).lfHeight, -18) << "9 points at 144 DPI";
  // 3000 twips / 10 = 300 pixels.
  EXPECT_EQ(::SendMessageW(bench.Control(kListViewId), LVM_GETCOLUMNWIDTH, 0, 0), 300);
  int edges[2] = {};
  ::SendMessageW(bench.Control(kStatusBarId), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  // 2000 twips / 10 = 200 pixels, up from 133 at 96 DPI.
  EXPECT_EQ(edges[0], 200) << "2000 twips at 144 DPI";
}

TEST(WindowWine, PlacementInTwipsAndStateBeforeShowing) {
  ShowOnlyStartup startup;
  RecordingMessages messages;
  // Built directly, without a bench, so Form_Load is never raised and the window stays hidden
  // until Show.
  Form1Program program(::GetModuleHandleW(nullptr), startup, &messages);
  Form1Window& window = program.window;
  window.SetLeft(1500);
  window.SetTop(750);
  window.SetWidth(9000);
  window.SetHeight(6000);
  RECT outer{};
  ::GetWindowRect(window.Handle(), &outer);
  // The twips setters work at 15 twips a pixel: 1500 → 100, 750 → 50, 9000 → 600 and 6000 → 400.
  EXPECT_EQ(outer.left, 100);
  EXPECT_EQ(outer.top, 50);
  EXPECT_EQ(outer.right - outer.left, 600);
  EXPECT_EQ(outer.bottom - outer.top, 400);
  // Width reads back in twips, the unit it was set in.
  EXPECT_FLOAT_EQ(window.Width(), 9000);
  window.SetWindowState(WindowState::Maximized);
  EXPECT_FALSE(::IsWindowVisible(window.Handle())) << "a state set before Show waits for it";
  EXPECT_EQ(window.GetWindowState(), WindowState::Maximized);
  window.Show();
  Pump();
  EXPECT_TRUE(::IsWindowVisible(window.Handle()));
  EXPECT_TRUE(::IsZoomed(window.Handle()));
  window.SetTopMost(true);
  EXPECT_TRUE(::GetWindowLongPtrW(window.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  window.SetListFont(u"MS Sans Serif", 8);
  EXPECT_STREQ(FontOf(::GetDlgItem(window.Handle(), kListViewId)).lfFaceName, L"MS Sans Serif");
  // 8 pt × 96 / 72 = 10.67, given as −11.
  EXPECT_EQ(FontOf(::GetDlgItem(window.Handle(), kListViewId)).lfHeight, -11) << "8 points at 96 DPI";
}

}  // namespace
}  // namespace brasq::testing
