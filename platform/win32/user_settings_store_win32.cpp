#include <windows.h>

#include <vector>

#include "platform/win32/scoped_handles.h"
#include "platform/win32/user_settings_store.h"
#include "platform/win32/wide_text.h"

namespace brasq {

namespace {

// The key below HKEY_CURRENT_USER that holds a section's values.
std::wstring SectionKeyPath(std::u16string_view section) {
  return L"Software\\" + WideFromText(kSettingsAppName) + L"\\" + WideFromText(section);
}

}  // namespace

std::u16string UserSettingsStore::ReadSetting(std::u16string_view section, std::u16string_view key,
                                              std::u16string_view defaultText) {
  const std::wstring path = SectionKeyPath(section);
  const std::wstring name = WideFromText(key);
  // Only a string value is a stored text; a value of another type counts as absent.
  constexpr DWORD kStringOnly = RRF_RT_REG_SZ;
  DWORD bytes = 0;
  LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name.c_str(), kStringOnly, nullptr, nullptr, &bytes);
  // The value can grow between the two calls; ask again with the size then given.
  std::vector<wchar_t> buffer;
  while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
    buffer.assign(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    status = ::RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name.c_str(), kStringOnly, nullptr, buffer.data(), &bytes);
    if (status == ERROR_SUCCESS) return TextFromWide(buffer.data());
  }
  return std::u16string(defaultText);
}

void UserSettingsStore::WriteSetting(std::u16string_view section, std::u16string_view key, std::u16string_view text) {
  ScopedHkey config;
  const std::wstring path = SectionKeyPath(section);
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, config.Receive(),
                        nullptr) != ERROR_SUCCESS) {
    return;
  }
  const std::wstring name = WideFromText(key);
  const std::wstring data = WideFromText(text);
  ::RegSetValueExW(config.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}

}  // namespace brasq
