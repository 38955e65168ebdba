#pragma once
// The start-up and close of the main window, plugged into Form1 by the program's
// entry point: Form1 raises Form_Load once, after the window and its controls
// exist and before anything is visible, and Form_Unload when the window closes.
namespace brasq {

class Form1;

class FormStartup {
 public:
  virtual ~FormStartup() = default;
  // Must show the window (form.Window().Show()); may load a path through
  // form.LoadAPIList and form.GetAPIList.
  virtual void Form_Load(Form1& form) = 0;
  // The window still has its state and placement here; the close always goes on.
  virtual void Form_Unload(Form1& form) = 0;
};

}  // namespace brasq
