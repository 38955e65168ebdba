#pragma once
// The start-up that the window needs before placement and settings exist: show
// the window, then load the command line as one path.
#include "platform/path_text.h"
#include "ui/form_startup.h"

namespace brasq {

// `text` without leading and trailing spaces (U+0020 only).
PathText TrimSpaces(PathView text);

// Loads `arguments` (everything behind the program's name), trimmed of spaces,
// as one path; nothing when only spaces remain. Returns whether rows were shown.
bool LoadCommandLine(Form1& form, PathView arguments);

class CommandLineStartup final : public FormStartup {
 public:
  explicit CommandLineStartup(PathText arguments) : arguments_(std::move(arguments)) {}
  void Form_Load(Form1& form) override;
  void Form_Unload(Form1&) override {}

 private:
  PathText arguments_;
};

}  // namespace brasq
