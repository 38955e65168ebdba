// Brasquellotherin.exe: the window program. Creates Form1, raises its start-up
// and runs until the window is closed.
#include <windows.h>
#include <commctrl.h>

#include "gui/form1_program.h"
#include "platform/win32/system_registry.h"
#include "platform/win32/user_number_format.h"
#include "platform/win32/user_settings_store.h"
#include "ui/command_line.h"
#include "ui/settings_startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);

  // Everything behind the program's name is one path, read in UTF-16 so that
  // any path Windows can name arrives unchanged.
  brasq::UserSettingsStore settings;
  brasq::UserNumberFormat numbers;
  brasq::SystemRegistry registry;
  brasq::SettingsStartup startup(settings, numbers, registry,
                                 brasq::PathText(brasq::ArgumentsBehindProgramName(::GetCommandLineW())));
  brasq::Form1Program program(instance, startup);
  program.form.Form_Load();
  return program.window.RunUntilClosed();
}
