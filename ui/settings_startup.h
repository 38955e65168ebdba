#pragma once
// The start-up and close of the main window as the program has them: the
// list's font, the topmost flag, the Explorer verb until it is registered, the
// placement remembered in the settings, and the file named on the command line.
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

  // Sets the font and the topmost flag, registers the verb unless AssocMenu
  // says it is, applies the stored placement (or centres the window), shows
  // it, and then opens the whole trimmed argument text as one path.
  void Form_Load(WindowPlacement& window, const OpenFileInWindow& openFile) override;
  // Saves the window's state and, unless it is minimized, its placement.
  void Form_Unload(const WindowPlacement& window) override;

 private:
  // A setting read as its kind; a stored text that does not read as that kind
  // counts as absent, like a missing key.
  template <typename Reader>
  auto ReadSettingAs(std::u16string_view key, std::u16string_view defaultText, Reader read) const;
  float ReadSingleSetting(std::u16string_view key, float defaultValue) const;
  void WriteSingleSetting(std::u16string_view key, float value) const;

  SettingsStore& settings_;
  const NumberFormat& numbers_;
  RegistryService& registry_;
  PathText arguments_;
};

}  // namespace brasq
