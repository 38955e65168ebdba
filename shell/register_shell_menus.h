#pragma once
// The Explorer context-menu verb "Brasquellotherin" for executables, DLLs and
// OCX files, whose command starts this program with the file's path.
#include <array>
#include <string_view>

#include "platform/registry.h"
#include "platform/settings_store.h"

namespace brasq {

// The setting that records a fully successful registration.
inline constexpr std::u16string_view kAssocMenuKey = u"AssocMenu";

// The file classes that Windows gives to .exe, .dll and .ocx files, in the
// order in which they are registered.
inline constexpr std::array<std::u16string_view, 3> kShellMenuClasses = {u"exefile", u"dllfile", u"ocxfile"};
inline constexpr std::u16string_view kVerbName = u"Brasquellotherin";
// "&" marks the letter that Explorer underlines as the entry's access key.
inline constexpr std::u16string_view kVerbMenuText = u"&Brasquellotherin";

// Writes the verb key and its command key for each class under
// HKEY_CLASSES_ROOT and, when all three command values were written, stores
// AssocMenu = "True". Nothing is reported: a failed registration is simply
// repeated at the next start.
void RegisterShellMenus(RegistryService& registry, SettingsStore& settings);

}  // namespace brasq
