// Brasquellotherin.exe: the window program. Creates Form1, raises its start-up
// and runs until the window is closed.
#include <windows.h>
#include <commctrl.h>

#include "platform/win32/form1_program.h"
#include "ui/command_line_startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);

  // Everything behind the program's name is one path.
  brasq::CommandLineStartup startup(arguments ? arguments : L"");
  brasq::Form1Program program(instance, startup);
  program.form.Form_Load();
  return program.window.RunUntilClosed();
}
