#pragma once
// The Win32 window of Form1: creates the window and its controls at the
// creation places, keeps them placed in twips at the window's DPI, and raises
// Form1's events from the window messages.
#include <windows.h>

#include <string>

#include "gui/control_ids.h"
#include "platform/message_box.h"
#include "platform/win32/scoped_handles.h"
#include "ui/form_layout.h"
#include "ui/list_view.h"
#include "ui/status_bar.h"
#include "ui/window_placement.h"

namespace brasq {

class Form1;

class Form1Window final : public WindowPlacement, public ListViewDisplay, public StatusPanels {
 public:
  // Creates the window, hidden, with its controls.
  explicit Form1Window(HINSTANCE instance);
  ~Form1Window() override;
  Form1Window(const Form1Window&) = delete;
  Form1Window& operator=(const Form1Window&) = delete;

  // From now on the window's events go to `form`; an event that fails is
  // told through `failures`.
  void Attach(Form1& form, MessageBoxService& failures) {
    form_ = &form;
    failures_ = &failures;
  }
  HWND Handle() const { return window_; }
  int Dpi() const { return dpi_; }
  // Runs the messages of the thread until the window is closed; returns the exit code.
  int RunUntilClosed();

  // WindowPlacement
  void SetListFont(std::u16string_view name, float points) override;
  void SetTopMost(bool topMost) override;
  float ScreenWidthTwips() const override;
  float ScreenHeightTwips() const override;
  float Left() const override;
  float Top() const override;
  float Width() const override;
  float Height() const override;
  void SetLeft(float twips) override;
  void SetTop(float twips) override;
  void SetWidth(float twips) override;
  void SetHeight(float twips) override;
  WindowState GetWindowState() const override;
  void SetWindowState(WindowState state) override;
  void Show() override;

  // ListViewDisplay
  void ShowRows(std::size_t count) override;
  void RedrawRows() override;
  // StatusPanels
  void SetPanelText(int panel, std::u16string_view text) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ListViewProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR self);
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnNotify(NMHDR& header);
  // Raises one of Form1's events; an exception that escapes it is reported.
  template <class Event>
  void Raise(Event event) noexcept;
  void CreateControls();
  void ApplyFonts();
  void OnDpiChanged(int dpi, const RECT& suggested);
  void Relayout();
  void PlaceControls();
  RECT OuterRect() const;
  void MoveOuter(int left, int top, int width, int height, UINT flags);
  int Pixels(Twips twips) const { return PixelsFromTwips(twips, dpi_); }
  float TwipsOf(int pixels) const { return static_cast<float>(TwipsFromPixels(pixels, dpi_)); }

  HWND window_ = nullptr;
  HWND open_ = nullptr, list_ = nullptr, status_ = nullptr, copy_ = nullptr;
  HWND lastFocus_ = nullptr;
  int dpi_ = USER_DEFAULT_SCREEN_DPI;
  Form1* form_ = nullptr;
  MessageBoxService* failures_ = nullptr;
  FormGeometry geometry_ = CreationGeometry();
  std::wstring listFontName_;
  float listFontPoints_ = 0;
  ScopedFont listFont_, controlFont_;
  // The state that Show() applies; the state asked for while hidden.
  WindowState stateToShow_ = WindowState::Normal;
};

}  // namespace brasq
