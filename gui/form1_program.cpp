/*
 * Constructs the window before the services that take its handle, and gives Form1 and the window
 * one message-box service.
 */
#include "gui/form1_program.h"

namespace brasq {

Form1Program::Form1Program(HINSTANCE instance, FormStartup& startup, MessageBoxService* messages)
    : window(instance),
      form(loader, {window, window, window, clipboard, openDialog, files, messages ? *messages : ownedMessages},
           startup) {
  window.Attach(form, messages ? *messages : ownedMessages);
}

}  // namespace brasq
