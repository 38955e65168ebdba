/*
 * Builds the Win32 form. The window serves as three of its services, and a message box passed in
 * replaces the owned one.
 */
#include "platform/win32/form1_program.h"

namespace brasq {

Form1Program::Form1Program(HINSTANCE instance, FormStartup& startup, MessageBoxService* messages)
    : window(instance),
      analysis(messages ? *messages : ownedMessages),
      form(analysis, {window, window, window, clipboard, openDialog, files}, startup) {
  window.Attach(form);
}

}  // namespace brasq
