#pragma once
// What start-up and close do to the main window itself: the list's font, the
// topmost flag, the outer rectangle in twips and the window state. The real
// window implements it at its current DPI; tests fake it.
#include <string_view>

namespace brasq {

// The window's own states, with the numbers they are stored as.
enum class WindowState : int { Normal = 0, Minimized = 1, Maximized = 2 };

class WindowPlacement {
 public:
  virtual ~WindowPlacement() = default;

  // The font of the list view LV1 (normal weight).
  virtual void SetListFont(std::u16string_view name, float points) = 0;
  // Keeps the window above all windows that are not topmost (or no longer).
  virtual void SetTopMost(bool topMost) = 0;

  virtual float ScreenWidthTwips() const = 0;
  virtual float ScreenHeightTwips() const = 0;

  // The outer rectangle on the screen, frame and caption included, in twips.
  virtual float Left() const = 0;
  virtual float Top() const = 0;
  virtual float Width() const = 0;
  virtual float Height() const = 0;
  virtual void SetLeft(float twips) = 0;
  virtual void SetTop(float twips) = 0;
  virtual void SetWidth(float twips) = 0;
  virtual void SetHeight(float twips) = 0;

  // Before Show() a state is remembered and applied by Show(); the window
  // never becomes visible earlier.
  virtual WindowState GetWindowState() const = 0;
  virtual void SetWindowState(WindowState state) = 0;

  // Shows the window, not modally.
  virtual void Show() = 0;
};

}  // namespace brasq
