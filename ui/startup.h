#pragma once
// Start-up and close of the main window: the list's font, the topmost flag, the
// Explorer verb until it is registered, the remembered placement, and the file
// named on the command line.
#include <functional>

#include "platform/number_format.h"
#include "platform/path_text.h"
#include "platform/registry.h"
#include "platform/settings_store.h"
#include "ui/window_placement.h"

namespace brasq {

struct StartupServices {
  WindowPlacement& window;
  SettingsStore& settings;
  const NumberFormat& numbers;
  RegistryService& registry;
  // LoadAPIList with the path and, when it returns true, GetAPIList: the road
  // that every file takes into the window.
  std::function<void(PathView)> loadFile;
};

// Runs once, after the window and its controls exist and before it is visible.
// `arguments` is the command-line text behind the program's name.
void Form_Load(const StartupServices& services, PathView arguments);

// Runs when the window closes; saves its state and, unless it is minimized, its
// placement.
void Form_Unload(const StartupServices& services);

}  // namespace brasq
