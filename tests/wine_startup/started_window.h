#pragma once
// The real Form1 window in the test process, started and closed through the
// settings start-up on the real registry, as the program does, with the load's
// message boxes recorded instead of shown.
#include <windows.h>

#include <string>
#include <vector>

#include "gui/form1_program.h"
#include "platform/message_box.h"
#include "platform/win32/system_registry.h"
#include "platform/win32/user_number_format.h"
#include "platform/win32/user_settings_store.h"
#include "tests/win32/control_text.h"
#include "ui/settings_startup.h"

namespace brasq::testing {

// Records each message and whether the window was visible when it came.
class VisibilityRecordingMessages final : public MessageBoxService {
 public:
  struct Shown {
    std::u16string text;
    bool windowVisible;
  };
  void ShowMessage(std::u16string_view text, std::u16string_view, MessageIcon) override {
    shown.push_back({std::u16string(text), window && ::IsWindowVisible(window)});
  }
  HWND window = nullptr;
  std::vector<Shown> shown;
};

class StartedWindow {
 public:
  // Creates the window and raises Form_Load with `arguments` as the command
  // line behind the program's name.
  explicit StartedWindow(std::wstring arguments = L"");
  StartedWindow(const StartedWindow&) = delete;
  StartedWindow& operator=(const StartedWindow&) = delete;

  HWND Handle() const { return program.window.Handle(); }
  RECT Outer() const;
  // Closes the window as the user does; Form_Unload runs.
  void Close();

  // The list view's rows and the status bar's panels, read from the controls.
  WideRows Rows() const;
  std::wstring Panel(int panel) const;

  UserSettingsStore settings;
  UserNumberFormat numbers;
  SystemRegistry registry;
  VisibilityRecordingMessages messages;
  SettingsStartup startup;
  Form1Program program;
};

// The outer rectangle that the window has when created, before start-up.
RECT CreationOuterRect();

// Twips to pixels at the window's DPI (15 twips a pixel at 96 DPI).
int PixelsAt(HWND window, float twips);

}  // namespace brasq::testing
