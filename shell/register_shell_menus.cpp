#include "shell/register_shell_menus.h"

#include <span>
#include <string>

#include "shell/quoted_exe_path.h"

namespace brasq {
namespace {

// Registers the verb for one class; true when its command value was written.
bool RegisterClassMenu(RegistryService& registry, std::u16string_view fileClass) {
  const std::u16string verbKey = std::u16string(fileClass) + u"\\shell\\" + std::u16string(kVerbName);
  const std::u16string commandKey = verbKey + u"\\command";

  // Creating the command key creates the verb key above it too. The key handed
  // back is not needed: it is closed at once, when the temporary ends. Neither
  // this nor the menu text decides the outcome, only the command does.
  registry.CreateClassesKey(commandKey);
  registry.SetClassesValue(verbKey, kVerbMenuText, static_cast<std::uint32_t>(kVerbMenuText.size()));

  const std::optional<std::u16string> exePath = QuotedExePath(registry);
  if (!exePath) return false;
  // Explorer puts the chosen file's path in place of %1. The stored data ends
  // with its terminating zero, which the length counts.
  std::u16string command = *exePath + u" %1";
  command.push_back(u'\0');

  OpenedKey opened = registry.OpenClassesKey(commandKey);
  if (opened.status != kRegistryOk) return false;
  const RegistryStatus written =
      opened.key->SetValueEx(u"", RegistryValueType::ExpandString, std::as_bytes(std::span(command)));
  opened.key.reset();
  return written == kRegistryOk;
}

}  // namespace

void RegisterShellMenus(RegistryService& registry, SettingsStore& settings) {
  bool allWritten = true;
  for (const std::u16string_view fileClass : kShellMenuClasses) {
    // Every class is registered even after one has failed.
    allWritten = RegisterClassMenu(registry, fileClass) && allWritten;
  }
  if (allWritten) settings.WriteSetting(kConfigSection, kAssocMenuKey, u"True");
}

}  // namespace brasq
