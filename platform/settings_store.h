#pragma once
// The per-user store of the tool's settings: text values addressed by section
// and key under the one application name. The program keeps them in the
// registry; tests keep them in memory.
#include <string>
#include <string_view>

namespace brasq {

inline constexpr std::u16string_view kSettingsAppName = u"Brasquellotherin";
inline constexpr std::u16string_view kConfigSection = u"Config";

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The stored text, or `defaultText` when the key is absent.
  virtual std::u16string ReadSetting(std::u16string_view section, std::u16string_view key,
                                     std::u16string_view defaultText) = 0;
  // Stores the text; a write that fails is not reported (nothing that writes a
  // setting has a way to tell the user).
  virtual void WriteSetting(std::u16string_view section, std::u16string_view key, std::u16string_view text) = 0;
};

}  // namespace brasq
