#pragma once
// The window program assembled: the real window and the system services behind
// Form1's logic. The program and the tests under Wine build the same thing.
#include <windows.h>

#include "analysis/loader.h"
#include "gui/form1_window.h"
#include "platform/win32/clipboard_win32.h"
#include "platform/win32/file_query_win32.h"
#include "platform/win32/message_box_win32.h"
#include "platform/win32/open_file_dialog_win32.h"
#include "ui/form1.h"

namespace brasq {

class Form1Program {
 public:
  // `messages`: where the load's message boxes go; by default real modal boxes
  // owned by the window. Nothing is shown until `startup` shows the window.
  Form1Program(HINSTANCE instance, FormStartup& startup, MessageBoxService* messages = nullptr);

  Form1Window window;
  WindowMessageBox ownedMessages{window.Handle()};
  WindowClipboard clipboard{window.Handle()};
  WindowOpenFileDialog openDialog{window.Handle()};
  SystemFileQuery files;
  Loader loader;
  Form1 form;
};

}  // namespace brasq
