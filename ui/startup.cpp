#include "ui/startup.h"

#include <optional>
#include <string>

#include "shell/register_shell_menus.h"
#include "ui/startup_setting_text.h"
#include "ui/startup_trim.h"

namespace brasq {
namespace {

constexpr std::u16string_view kWindowStateKey = u"WindowState";
constexpr std::u16string_view kLeftKey = u"Left";
constexpr std::u16string_view kTopKey = u"Top";
constexpr std::u16string_view kWidthKey = u"Width";
constexpr std::u16string_view kHeightKey = u"Height";

constexpr float kDefaultWidth = 9000;
constexpr float kDefaultHeight = 6000;

// Reads a setting as its kind. A stored text that does not read as that kind
// counts as absent, like a missing key: the default text is read instead (which
// always reads).
template <typename Reader>
auto ReadSettingAs(const StartupServices& services, std::u16string_view key, std::u16string_view defaultText,
                   Reader read) {
  const std::u16string separator = services.numbers.DecimalSeparator();
  const auto stored = read(services.settings.ReadSetting(kConfigSection, key, defaultText), separator);
  return stored ? *stored : read(defaultText, separator).value();
}

float ReadSingleSetting(const StartupServices& services, std::u16string_view key, float defaultValue) {
  return ReadSettingAs(services, key, FormatNumberText(defaultValue, services.numbers.DecimalSeparator()),
                       ReadSingleText);
}

}  // namespace

void Form_Load(const StartupServices& services, PathView arguments) {
  WindowPlacement& window = services.window;
  window.SetListFont(u"MS Sans Serif", 8);
  window.SetTopMost(true);

  // Before anything of the placement is applied and before the window is shown.
  if (!ReadSettingAs(services, kAssocMenuKey, u"False", ReadBooleanText)) {
    RegisterShellMenus(services.registry, services.settings);
  }

  // The defaults centre the window at the size it was created with; the stored
  // size (or 9000 x 6000) is applied afterwards from that corner.
  window.SetLeft(ReadSingleSetting(services, kLeftKey, (window.ScreenWidthTwips() - window.Width()) / 2));
  window.SetTop(ReadSingleSetting(services, kTopKey, (window.ScreenHeightTwips() - window.Height()) / 2));

  // Only maximized is restored; a window closed while minimized opens normal.
  if (ReadSettingAs(services, kWindowStateKey, u"0", ReadDoubleText) == static_cast<double>(WindowState::Maximized)) {
    window.SetWindowState(WindowState::Maximized);
  } else {
    window.SetWidth(ReadSingleSetting(services, kWidthKey, kDefaultWidth));
    window.SetHeight(ReadSingleSetting(services, kHeightKey, kDefaultHeight));
  }

  window.Show();

  // The whole argument text is one path; LoadAPIList removes its quotes.
  const PathView path = TrimSpaces(arguments);
  if (!path.empty()) services.loadFile(path);
}

void Form_Unload(const StartupServices& services) {
  const WindowPlacement& window = services.window;
  SettingsStore& settings = services.settings;
  const WindowState state = window.GetWindowState();
  const std::string stateText = std::to_string(static_cast<int>(state));
  settings.WriteSetting(kConfigSection, kWindowStateKey, std::u16string(stateText.begin(), stateText.end()));
  // A minimized window's rectangle is not where the user left it.
  if (state == WindowState::Minimized) return;

  const std::u16string separator = services.numbers.DecimalSeparator();
  settings.WriteSetting(kConfigSection, kLeftKey, FormatNumberText(window.Left(), separator));
  settings.WriteSetting(kConfigSection, kTopKey, FormatNumberText(window.Top(), separator));
  settings.WriteSetting(kConfigSection, kWidthKey, FormatNumberText(window.Width(), separator));
  settings.WriteSetting(kConfigSection, kHeightKey, FormatNumberText(window.Height(), separator));
}

}  // namespace brasq
