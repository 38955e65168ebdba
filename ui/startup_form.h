#pragma once
// Form1's start-up and close: the settings, the Explorer verb and the command
// line, plugged into the window through its FormStartup hook.
#include "platform/number_format.h"
#include "platform/path_text.h"
#include "platform/registry.h"
#include "platform/settings_store.h"
#include "ui/form_startup.h"

namespace brasq {

class SettingsStartup final : public FormStartup {
 public:
  // `arguments`: the command-line text behind the program's name.
  SettingsStartup(SettingsStore& settings, const NumberFormat& numbers, RegistryService& registry, PathText arguments)
      : settings_(settings), numbers_(numbers), registry_(registry), arguments_(std::move(arguments)) {}

  void Form_Load(Form1& form) override;
  void Form_Unload(Form1& form) override;

 private:
  SettingsStore& settings_;
  const NumberFormat& numbers_;
  RegistryService& registry_;
  PathText arguments_;
};

}  // namespace brasq
