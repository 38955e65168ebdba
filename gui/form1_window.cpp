/*
 * Hosts Form1 in a Win32 window: the constructor registers the class, creates the window hidden
 * with its open button, owner-data list, status bar and copy button, sizes it to the design client
 * area at the window's DPI and sets the fonts. WindowProc finds the object through GWLP_USERDATA,
 * stored on WM_NCCREATE, and turns clicks, list notifications, dropped files and closing into
 * Form1 events through Raise, which needs Attach first. Size, DPI and font changes all end in
 * Relayout, which hands the sizes to Form_Resize and places the controls. The list holds no text
 * and reads each cell from Form1's LV1 rows.
 */
#include "gui/form1_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "gui/dropped_files.h"
#include "gui/event_failure.h"
#include "gui/resource_ids.h"
#include "platform/win32/wide_text.h"
#include "ui/form1.h"
#include "ui/form1_design.h"

namespace brasq {
namespace {

constexpr wchar_t kClassName[] = L"Brasquellotherin.Form1";
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = WS_EX_CONTROLPARENT;

void RegisterWindowClass(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  // Shared icons belong to the system's icon cache, not to the window.
  windowClass.hIcon = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(BRASQ_ICON_ID), IMAGE_ICON,
                                                      ::GetSystemMetrics(SM_CXICON),
                                                      ::GetSystemMetrics(SM_CYICON), LR_SHARED));
  windowClass.hIconSm = static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(BRASQ_ICON_ID), IMAGE_ICON,
                                                        ::GetSystemMetrics(SM_CXSMICON),
                                                        ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // A system color index plus one is accepted as the class brush and needs no freeing.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kClassName;
  // A second window of the same program (tests make several) finds it registered.
  ::RegisterClassExW(&windowClass);
}

ScopedFont FontAt(const std::wstring& name, float points, int dpi) {
  LOGFONTW font{};
  // A negative height asks for the character height: 9 points at 144 DPI gives lround(9 * 144 /
  // 72) = 18, so -18.
  font.lfHeight = -static_cast<LONG>(std::lround(points * static_cast<float>(dpi) / 72.0f));
  font.lfWeight = FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  // A longer name is cut, and the zeroed struct keeps the terminator.
  name.copy(font.lfFaceName, LF_FACESIZE - 1);
  return ScopedFont(::CreateFontIndirectW(&font));
}

// The font of the buttons and the status bar: the system's message font.
ScopedFont MessageFontAt(int dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  // On failure the font is empty, and WM_SETFONT with a null font leaves the controls on the
  // system font.
  if (!::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi)) return ScopedFont();
  return ScopedFont(::CreateFontIndirectW(&metrics.lfMessageFont));
}

void SetFont(HWND control, HFONT font) {
  ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

}  // namespace

Form1Window::Form1Window(HINSTANCE instance) {
  RegisterWindowClass(instance, &Form1Window::WindowProc);
  const std::wstring caption = WideFromText(form1::kCaption);
  ::CreateWindowExW(kWindowExStyle, kClassName, caption.c_str(), kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, this);
  // window_ is set by WindowProc on WM_NCCREATE and cleared on WM_NCDESTROY, so null here means
  // creation failed.
  if (!window_) throw std::runtime_error("the main window could not be created");
  dpi_ = static_cast<int>(::GetDpiForWindow(window_));

  // The design size is the client area's: AdjustWindowRectExForDpi adds frame and caption at this
  // DPI. The WM_SIZE this sends finds no controls yet.
  RECT outer{0, 0, Pixels(form1::kClientWidth), Pixels(form1::kClientHeight)};
  ::AdjustWindowRectExForDpi(&outer, kWindowStyle, FALSE, kWindowExStyle, static_cast<UINT>(dpi_));
  ::SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  listFontName_ = WideFromText(form1::kListFontName);
  listFontPoints_ = form1::kListFontPoints;
  // ApplyFonts needs the controls, and the font name and points, already set.
  CreateControls();
  ApplyFonts();
}

// Events before Attach are dropped; Attach sets failures_ together with form_. No exception may
// leave through the window procedure into the system.
template <class Event>
void Form1Window::Raise(Event event) noexcept {
  if (!form_) return;
  try {
    event(*form_);
  } catch (...) {
    ReportEventFailure(*failures_, std::current_exception());
  }
}

// After WM_CLOSE the window is gone and window_ already cleared, so it is not destroyed twice.
Form1Window::~Form1Window() {
  if (window_) ::DestroyWindow(window_);
}

void Form1Window::CreateControls() {
  const auto instance = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrW(window_, GWLP_HINSTANCE));
  // Creates a visible child at the design rectangle in pixels at the current DPI; the control id
  // travels as the HMENU.
  const auto child = [&](const wchar_t* windowClass, std::u16string_view text, DWORD style, DWORD exStyle, int id,
                         const TwipRect& rect) {
    const PixelRect at = PixelsAt(rect, dpi_);
    const std::wstring wideText = WideFromText(text);
    return ::CreateWindowExW(exStyle, windowClass, wideText.c_str(), WS_CHILD | WS_VISIBLE | style, at.Left, at.Top,
                             at.Width, at.Height, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                             nullptr);
  };
  // Created in tab order: the focus moves cmdOpen, LV1, cmdCopy (SB1 takes none).
  open_ = child(WC_BUTTONW, form1::kOpenCaption, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, kOpenButtonId, form1::kOpenRect);
  // Only the list accepts dropped files, so a drop anywhere else does nothing.
  list_ = child(WC_LISTVIEWW, u"", LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_TABSTOP,
                WS_EX_CLIENTEDGE | WS_EX_ACCEPTFILES, kListViewId, form1::kListRect);
  status_ = child(STATUSCLASSNAMEW, u"", SBARS_SIZEGRIP, 0, kStatusBarId,
                  {0, form1::kClientHeight - form1::kStatusBarHeight, form1::kClientWidth, form1::kStatusBarHeight});
  copy_ = child(WC_BUTTONW, form1::kCopyCaption, BS_PUSHBUTTON | WS_TABSTOP, 0, kCopyButtonId, form1::kCopyRect);
  if (!open_ || !list_ || !status_ || !copy_) throw std::runtime_error("the window's controls could not be created");

  ::SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
                 LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  // `header` must outlive the insert message that reads its text. The subclass after the loop
  // gives ListViewProc the list's WM_DROPFILES.
  int index = 0;
  for (const form1::Column& column : form1::kColumns) {
    std::wstring header = WideFromText(column.header);
    LVCOLUMNW item{};
    item.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
    item.fmt = LVCFMT_LEFT;
    item.cx = Pixels(column.width);
    item.pszText = header.data();
    ::SendMessageW(list_, LVM_INSERTCOLUMNW, index++, reinterpret_cast<LPARAM>(&item));
  }
  ::SetWindowSubclass(list_, &Form1Window::ListViewProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

void Form1Window::ApplyFonts() {
  ScopedFont listFont = FontAt(listFontName_, listFontPoints_, dpi_);
  SetFont(list_, listFont.Get());
  listFont_ = std::move(listFont);  // the old font goes only once no control uses it

  // One message font for both buttons and the status bar; controlFont_ keeps it alive while they
  // use it.
  ScopedFont controlFont = MessageFontAt(dpi_);
  for (HWND control : {open_, copy_, status_}) SetFont(control, controlFont.Get());
  controlFont_ = std::move(controlFont);
  Relayout();  // the status bar's height follows its font
}

LRESULT CALLBACK Form1Window::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE is the first message carrying the `this` given to CreateWindowExW; earlier
  // messages find no object and get default handling.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Form1Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Form1Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
  // The last message, after the children are gone: clearing every handle keeps the destructor and
  // later calls off destroyed windows.
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_ = self->open_ = self->list_ = self->status_ = self->copy_ = nullptr;
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  return self->OnMessage(message, wParam, lParam);
}

LRESULT Form1Window::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      Relayout();
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_COMMAND:
      // Only clicks of the two buttons raise events.
      if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kOpenButtonId) {
        Raise([](Form1& form) { form.cmdOpen_Click(); });
      } else if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == kCopyButtonId) {
        Raise([](Form1& form) { form.cmdCopy_Click(); });
      }
      return 0;  // Escape's IDCANCEL reaches no button
    case DM_GETDEFID:
      // IsDialogMessageW asks for the default button; naming the open button makes Enter click it.
      return MAKELRESULT(kOpenButtonId, DC_HASDEFID);
    case WM_NOTIFY:
      return OnNotify(*reinterpret_cast<NMHDR*>(lParam));
    case WM_ACTIVATE:
      // The focused control is remembered on deactivation; WM_SETFOCUS hands focus back to it, or
      // to the open button when none was remembered.
      if (LOWORD(wParam) == WA_INACTIVE) {
        if (HWND focus = ::GetFocus(); focus && ::IsChild(window_, focus)) lastFocus_ = focus;
      }
      return 0;
    case WM_SETFOCUS:
      ::SetFocus(lastFocus_ ? lastFocus_ : open_);
      return 0;
    case WM_CLOSE:
      // The window is destroyed even if Form_Unload threw, so the event cannot keep it open.
      Raise([](Form1& form) { form.Form_Unload(); });
      ::DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(window_, message, wParam, lParam);
  }
}

LRESULT Form1Window::OnNotify(NMHDR& header) {
  // Rows come from the form, so nothing is answered before Attach.
  if (header.hwndFrom != list_ || !form_) return 0;
  // The owner-data list keeps no text and asks for each visible cell here.
  if (header.code == LVN_GETDISPINFOW) {
    LVITEMW& item = reinterpret_cast<NMLVDISPINFOW&>(header).item;
    if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return 0;
    const ListRows& rows = form_->LV1();
    // The list counts from 0, ListRows from 1: item 0 is position 1. Columns past the second and
    // rows out of range get empty text.
    const auto position = static_cast<std::size_t>(item.iItem) + 1;
    std::u16string_view text;
    if (item.iItem >= 0 && position <= rows.Count() && item.iSubItem <= 1) {
      text = item.iSubItem == 0 ? rows.Text(position) : rows.SubItem(position);
    }
    // Cut to fit with the terminator: cchTextMax 5 and a text of 8 give 4 characters and a null.
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(item.cchTextMax - 1));
    std::copy_n(text.begin(), length, item.pszText);
    item.pszText[length] = L'\0';
  } else if (header.code == LVN_COLUMNCLICK) {
    // Form1 numbers columns from 1: the first column raises LV1_ColumnClick(1).
    const int column = reinterpret_cast<const NMLISTVIEW&>(header).iSubItem + 1;
    Raise([column](Form1& form) { form.LV1_ColumnClick(column); });
  }
  return 0;
}

LRESULT CALLBACK Form1Window::ListViewProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                           DWORD_PTR self) {
  if (message == WM_DROPFILES) {
    // Raise runs the event before returning, so capturing `files` by reference holds.
    const DroppedFiles files(reinterpret_cast<HDROP>(wParam));
    reinterpret_cast<Form1Window*>(self)->Raise([&files](Form1& form) { form.LV1_OLEDragDrop(files); });
    return 0;
  }
  // The subclass is removed on the list's last message.
  if (message == WM_NCDESTROY) ::RemoveWindowSubclass(list, &Form1Window::ListViewProc, id);
  return ::DefSubclassProc(list, message, wParam, lParam);
}

// dpi_ changes first so the WM_SIZE from SetWindowPos lays out at the new DPI. Current column
// widths, dragged ones included, scale by new over old: 100 pixels from 96 to 144 DPI gives
// MulDiv(100, 144, 96) = 150.
void Form1Window::OnDpiChanged(int dpi, const RECT& suggested) {
  const int before = dpi_;
  dpi_ = dpi;
  for (int column = 0; column < static_cast<int>(form1::kColumns.size()); ++column) {
    const int width = static_cast<int>(::SendMessageW(list_, LVM_GETCOLUMNWIDTH, column, 0));
    ::SendMessageW(list_, LVM_SETCOLUMNWIDTH, column, ::MulDiv(width, dpi, before));
  }
  ::SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // Lays out again also when the suggested size is the current one.
  ApplyFonts();
}

// status_ is null while the constructor sizes the window, and after WM_NCDESTROY.
void Form1Window::Relayout() {
  // A minimized window leaves its controls where they were; the status bar
  // must not dock itself to the empty client area either.
  if (!status_ || ::IsIconic(window_)) return;
  ::SendMessageW(status_, WM_SIZE, 0, 0);  // docks itself to the bottom edge
  RECT client{}, bar{};
  ::GetClientRect(window_, &client);
  ::GetWindowRect(status_, &bar);
  // Sizes go over in twips; PlaceControls then applies geometry_.
  Form_Resize(::IsZoomed(window_) ? WindowState::Maximized : WindowState::Normal, TwipsOf(client.right),
              TwipsOf(client.bottom), TwipsOf(bar.bottom - bar.top), geometry_);
  PlaceControls();
}

void Form1Window::PlaceControls() {
  const auto place = [this](HWND control, const TwipRect& rect) {
    const PixelRect at = PixelsAt(rect, dpi_);
    ::MoveWindow(control, at.Left, at.Top, at.Width, at.Height, TRUE);
  };
  place(list_, geometry_.LV1);
  place(open_, geometry_.cmdOpen);
  place(copy_, geometry_.cmdCopy);

  RECT bar{};
  ::GetClientRect(status_, &bar);
  // StatusPanelEdges gives two right edges in twips from the bar's width; SB_SETPARTS takes right
  // edges in pixels.
  const auto edges = StatusPanelEdges(TwipsOf(bar.right));
  int parts[] = {Pixels(edges[0]), Pixels(edges[1])};
  ::SendMessageW(status_, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
}

int Form1Window::RunUntilClosed() {
  MSG message{};
  // GetMessageW gives 0 for WM_QUIT and -1 on failure; both end the loop, and WM_QUIT's wParam is
  // PostQuitMessage's code.
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab, Enter for the default button and the arrow keys, as in a dialog.
    if (window_ && ::IsDialogMessageW(window_, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

// --- WindowPlacement ---

void Form1Window::SetListFont(std::u16string_view name, float points) {
  // Kept so a DPI change rebuilds the same font at the new DPI.
  listFontName_ = WideFromText(name);
  listFontPoints_ = points;
  ApplyFonts();
}

// Only the z-order changes.
void Form1Window::SetTopMost(bool topMost) {
  ::SetWindowPos(window_, topMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

float Form1Window::ScreenWidthTwips() const { return TwipsOf(::GetSystemMetrics(SM_CXSCREEN)); }
float Form1Window::ScreenHeightTwips() const { return TwipsOf(::GetSystemMetrics(SM_CYSCREEN)); }

// The outer frame in screen pixels, which the getters and setters below convert to and from twips.
RECT Form1Window::OuterRect() const {
  RECT outer{};
  ::GetWindowRect(window_, &outer);
  return outer;
}

float Form1Window::Left() const { return TwipsOf(OuterRect().left); }
float Form1Window::Top() const { return TwipsOf(OuterRect().top); }
float Form1Window::Width() const {
  const RECT outer = OuterRect();
  return TwipsOf(outer.right - outer.left);
}
float Form1Window::Height() const {
  const RECT outer = OuterRect();
  return TwipsOf(outer.bottom - outer.top);
}

// Keeps z-order and activation; callers pass zeros for what their flags ignore.
void Form1Window::MoveOuter(int left, int top, int width, int height, UINT flags) {
  ::SetWindowPos(window_, nullptr, left, top, width, height, flags | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Each setter changes one edge or size and keeps the rest.
void Form1Window::SetLeft(float twips) { MoveOuter(Pixels(twips), OuterRect().top, 0, 0, SWP_NOSIZE); }
void Form1Window::SetTop(float twips) { MoveOuter(OuterRect().left, Pixels(twips), 0, 0, SWP_NOSIZE); }
void Form1Window::SetWidth(float twips) {
  const RECT outer = OuterRect();
  MoveOuter(0, 0, Pixels(twips), outer.bottom - outer.top, SWP_NOMOVE);
}
void Form1Window::SetHeight(float twips) {
  const RECT outer = OuterRect();
  MoveOuter(0, 0, outer.right - outer.left, Pixels(twips), SWP_NOMOVE);
}

// While hidden, reports the state Show will apply, so setting and reading before showing agree.
WindowState Form1Window::GetWindowState() const {
  if (!::IsWindowVisible(window_)) return stateToShow_;
  if (::IsIconic(window_)) return WindowState::Minimized;
  return ::IsZoomed(window_) ? WindowState::Maximized : WindowState::Normal;
}

void Form1Window::SetWindowState(WindowState state) {
  if (!::IsWindowVisible(window_)) {
    stateToShow_ = state;  // showing the window now would be too early
    return;
  }
  switch (state) {
    case WindowState::Normal: ::ShowWindow(window_, SW_RESTORE); break;
    case WindowState::Minimized: ::ShowWindow(window_, SW_MINIMIZE); break;
    case WindowState::Maximized: ::ShowWindow(window_, SW_MAXIMIZE); break;
  }
}

void Form1Window::Show() {
  switch (stateToShow_) {
    case WindowState::Normal: ::ShowWindow(window_, SW_SHOWNORMAL); break;
    case WindowState::Minimized: ::ShowWindow(window_, SW_SHOWMINIMIZED); break;
    case WindowState::Maximized: ::ShowWindow(window_, SW_SHOWMAXIMIZED); break;
  }
  Relayout();  // Form_Resize runs when the window is first shown
  ::UpdateWindow(window_);
}

// --- ListViewDisplay and StatusPanels ---

void Form1Window::ShowRows(std::size_t count) {
  // Redraws every row from the model and scrolls back to the top.
  ::SendMessageW(list_, LVM_SETITEMCOUNT, count, 0);
}

// Invalidating without erasing makes the list ask again for each visible cell's text.
void Form1Window::RedrawRows() { ::InvalidateRect(list_, nullptr, FALSE); }

// Panels count from 1, status bar parts from 0: panel 1 is part 0.
void Form1Window::SetPanelText(int panel, std::u16string_view text) {
  const std::wstring wide = WideFromText(text);
  ::SendMessageW(status_, SB_SETTEXTW, static_cast<WPARAM>(panel - 1), reinterpret_cast<LPARAM>(wide.c_str()));
}

}  // namespace brasq
