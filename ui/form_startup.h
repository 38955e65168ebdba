#pragma once
// What Form1 hands its start-up and close to. The program plugs in
// SettingsStartup; tests plug in start-ups of their own.
#include <functional>

#include "platform/path_text.h"
#include "ui/window_placement.h"

namespace brasq {

// Opens a file in the window: loads it and, when it loads, shows its declares, the
// road that every file takes into the list.
using OpenFileInWindow = std::function<void(PathView path)>;

class FormStartup {
 public:
  virtual ~FormStartup() = default;
  // Form1's Form_Load: runs once, after the window and its controls exist and
  // before anything is visible. Must show the window (window.Show()); may open
  // a file with `openFile`.
  virtual void Form_Load(WindowPlacement& window, const OpenFileInWindow& openFile) = 0;
  // Form1's Form_Unload: the window still has its state and placement here;
  // the close always goes on.
  virtual void Form_Unload(const WindowPlacement& window) = 0;
};

}  // namespace brasq
