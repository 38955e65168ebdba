#pragma once
// The settings of the current user, kept in the registry as string values under
// HKEY_CURRENT_USER\Software\Brasquellotherin\<section>, one value per key.
#include "platform/settings_store.h"

namespace brasq {

class UserSettingsStore final : public SettingsStore {
 public:
  std::u16string ReadSetting(std::u16string_view section, std::u16string_view key,
                             std::u16string_view defaultText) override;
  void WriteSetting(std::u16string_view section, std::u16string_view key, std::u16string_view text) override;
};

}  // namespace brasq
