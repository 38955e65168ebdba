#include "ui/settings_startup.h"

#include <string>

#include "shell/register_shell_menus.h"
#include "ui/setting_text.h"
#include "ui/trim_spaces.h"

namespace brasq {
namespace {

constexpr std::u16string_view kWindowStateKey = u"WindowState";
constexpr std::u16string_view kLeftKey = u"Left";
constexpr std::u16string_view kTopKey = u"Top";
constexpr std::u16string_view kWidthKey = u"Width";
constexpr std::u16string_view kHeightKey = u"Height";

constexpr float kDefaultWidth = 9000;
constexpr float kDefaultHeight = 6000;

}  // namespace

template <typename Reader>
auto SettingsStartup::ReadSettingAs(std::u16string_view key, std::u16string_view defaultText, Reader read) const {
  const std::u16string separator = numbers_.DecimalSeparator();
  const auto stored = read(settings_.ReadSetting(kConfigSection, key, defaultText), separator);
  // The default text always reads.
  return stored ? *stored : read(defaultText, separator).value();
}

float SettingsStartup::ReadSingleSetting(std::u16string_view key, float defaultValue) const {
  return ReadSettingAs(key, FormatNumberText(defaultValue, numbers_.DecimalSeparator()), ReadSingleText);
}

void SettingsStartup::WriteSingleSetting(std::u16string_view key, float value) const {
  settings_.WriteSetting(kConfigSection, key, FormatNumberText(value, numbers_.DecimalSeparator()));
}

void SettingsStartup::Form_Load(WindowPlacement& window, const OpenFileInWindow& openFile) {
  window.SetListFont(u"MS Sans Serif", 8);
  window.SetTopMost(true);

  // Before anything of the placement is applied and before the window is shown.
  if (!ReadSettingAs(kAssocMenuKey, u"False", ReadBooleanText)) RegisterShellMenus(registry_, settings_);

  // The defaults centre the window at the size it was created with; the stored
  // size (or 9000 x 6000) is applied afterwards from that corner.
  window.SetLeft(ReadSingleSetting(kLeftKey, (window.ScreenWidthTwips() - window.Width()) / 2));
  window.SetTop(ReadSingleSetting(kTopKey, (window.ScreenHeightTwips() - window.Height()) / 2));

  // Only maximized is restored; a window closed while minimized opens normal.
  if (ReadSettingAs(kWindowStateKey, u"0", ReadDoubleText) == static_cast<double>(WindowState::Maximized)) {
    window.SetWindowState(WindowState::Maximized);
  } else {
    window.SetWidth(ReadSingleSetting(kWidthKey, kDefaultWidth));
    window.SetHeight(ReadSingleSetting(kHeightKey, kDefaultHeight));
  }

  window.Show();

  // The whole argument text is one path; the load removes its quotes.
  const PathView path = TrimSpaces(PathView(arguments_));
  if (!path.empty()) openFile(path);
}

void SettingsStartup::Form_Unload(const WindowPlacement& window) {
  const WindowState state = window.GetWindowState();
  const std::string stateText = std::to_string(static_cast<int>(state));
  settings_.WriteSetting(kConfigSection, kWindowStateKey, std::u16string(stateText.begin(), stateText.end()));
  // A minimized window's rectangle is not where the user left it.
  if (state == WindowState::Minimized) return;

  WriteSingleSetting(kLeftKey, window.Left());
  WriteSingleSetting(kTopKey, window.Top());
  WriteSingleSetting(kWidthKey, window.Width());
  WriteSingleSetting(kHeightKey, window.Height());
}

}  // namespace brasq
