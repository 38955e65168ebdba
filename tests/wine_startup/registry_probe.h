#pragma once
// Direct looks into the real registry for the Wine tests: what the program wrote
// is read back through the API, and the program's keys are cleared so that each
// test starts from an empty store. Only for the test prefix: clearing removes the
// user's settings and the Explorer verb.
#include <windows.h>

#include <optional>
#include <string>

namespace brasq::testing {

inline constexpr wchar_t kSettingsKey[] = L"Software\\Brasquellotherin\\Config";
inline constexpr const wchar_t* kFileClasses[] = {L"exefile", L"dllfile", L"ocxfile"};

std::wstring VerbKeyOf(const wchar_t* fileClass);
std::wstring CommandKeyOf(const wchar_t* fileClass);

struct StoredValue {
  DWORD type = REG_NONE;
  std::wstring text;  // up to the first zero
  DWORD bytes = 0;    // the data's size as stored
};

// The value `name` ("" for the default value) of `path`, unexpanded.
std::optional<StoredValue> ReadValue(HKEY root, const std::wstring& path, const std::wstring& name);
bool KeyExists(HKEY root, const std::wstring& path);
void CreateKey(HKEY root, const std::wstring& path);
void DeleteTree(HKEY root, const std::wstring& path);

// Removes the settings and the three verb keys.
void ClearProgramRegistry();

// Writes a setting as the program would find it; with `type` other than REG_SZ
// the text's characters are stored under that type.
void WriteSettingValue(const std::wstring& key, const std::wstring& text, DWORD type = REG_SZ);
std::optional<std::wstring> ReadSettingValue(const std::wstring& key);

// The running executable's full path.
std::wstring OwnModulePath();

// Checks with GoogleTest that the verb of `fileClass` is registered: the menu
// text on the verb key, and on its command key the expandable command that
// starts `programPath` with the file, stored with its terminating zero.
void ExpectVerbRegistered(const wchar_t* fileClass, const std::wstring& programPath);

// While it lives, the key (created if missing) grants everyone read access
// only, so a value written through any handle is refused.
class ReadOnlyKey {
 public:
  ReadOnlyKey(HKEY root, std::wstring path);
  ~ReadOnlyKey();
  ReadOnlyKey(const ReadOnlyKey&) = delete;
  ReadOnlyKey& operator=(const ReadOnlyKey&) = delete;

 private:
  HKEY root_;
  std::wstring path_;
};

}  // namespace brasq::testing
