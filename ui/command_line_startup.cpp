#include "ui/command_line_startup.h"

#include "ui/form1.h"

namespace brasq {

PathText TrimSpaces(PathView text) {
  const auto first = text.find_first_not_of(PathChar(' '));
  if (first == PathView::npos) return {};
  const auto last = text.find_last_not_of(PathChar(' '));
  return PathText(text.substr(first, last - first + 1));
}

bool LoadCommandLine(Form1& form, PathView arguments) {
  const PathText path = TrimSpaces(arguments);
  if (path.empty() || !form.LoadAPIList(path)) return false;
  form.GetAPIList();
  return true;
}

void CommandLineStartup::Form_Load(Form1& form) {
  // The window is visible before the load, so a message box appears over it.
  form.Window().Show();
  LoadCommandLine(form, arguments_);
}

}  // namespace brasq
