#pragma once
// A window that logs what start-up does to it, into a log shared with the fake
// registry so that the order of the two can be checked.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/shell/fake_registry.h"
#include "ui/window_placement.h"

namespace brasq::testing {

// A number as the logs show it: "%g" has no trailing zeros.
inline std::string LogNumber(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

class LoggingWindow final : public WindowPlacement {
 public:
  explicit LoggingWindow(std::vector<std::string>& log) : log_(log) {}

  // 1024 x 768 pixels at 15 twips a pixel.
  float screenWidth = 15360;
  float screenHeight = 11520;
  // The outer rectangle of the window as created, client area 8100 x 4845.
  float left = 0, top = 0, width = 8340, height = 5430;
  WindowState state = WindowState::Normal;

  void SetListFont(std::u16string_view name, float points) override {
    log_.push_back("font " + Printable(name) + " " + LogNumber(points));
  }
  void SetTopMost(bool topMost) override { log_.push_back(topMost ? "topmost" : "not topmost"); }
  float ScreenWidthTwips() const override { return screenWidth; }
  float ScreenHeightTwips() const override { return screenHeight; }
  float Left() const override { return left; }
  float Top() const override { return top; }
  float Width() const override { return width; }
  float Height() const override { return height; }
  void SetLeft(float twips) override { Set("left", left, twips); }
  void SetTop(float twips) override { Set("top", top, twips); }
  void SetWidth(float twips) override { Set("width", width, twips); }
  void SetHeight(float twips) override { Set("height", height, twips); }
  WindowState GetWindowState() const override { return state; }
  void SetWindowState(WindowState newState) override {
    state = newState;
    log_.push_back("state " + std::to_string(static_cast<int>(newState)));
  }
  void Show() override { log_.push_back("show"); }

 private:
  void Set(const char* what, float& field, float twips) {
    field = twips;
    log_.push_back(std::string(what) + " " + LogNumber(twips));
  }

  std::vector<std::string>& log_;
};

}  // namespace brasq::testing
