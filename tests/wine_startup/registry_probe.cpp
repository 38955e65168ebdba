/*
 * Reads and shapes the real registry for the Wine tests. The value reader asks for the size first
 * and then reads into a zero-padded buffer. The clearing helpers delete the program's settings
 * tree and each verb key. ReadOnlyKey replaces a key's access list with a read-only one for its
 * lifetime and with a full-access one afterwards. Values are read with RRF_NOEXPAND, so an
 * expandable command is compared as stored.
 */
#include "tests/wine_startup/registry_probe.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <stdexcept>
#include <vector>

#include "platform/win32/scoped_handles.h"

namespace brasq::testing {
namespace {

// A security descriptor from its SDDL text.
ScopedLocal SecurityDescriptor(const wchar_t* sddl) {
  ScopedLocal descriptor;
  // Bad SDDL text throws instead of yielding an empty descriptor, so the failure surfaces in
  // ReadOnlyKey's constructor.
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, descriptor.Receive(), nullptr)) {
    throw std::runtime_error("bad security descriptor text");
  }
  return descriptor;
}

bool SetKeyAccess(HKEY root, const std::wstring& path, const wchar_t* sddl) {
  ScopedHkey key;
  const ScopedLocal descriptor = SecurityDescriptor(sddl);
  // WRITE_DAC is all that replacing the access list needs; creating rather than opening lets a
  // lock be put on a key that does not yet exist, and && skips RegSetKeySecurity when the create
  // fails.
  return ::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, WRITE_DAC | KEY_READ, nullptr, key.Receive(), nullptr) ==
             ERROR_SUCCESS &&
         ::RegSetKeySecurity(key.Get(), DACL_SECURITY_INFORMATION, descriptor.Get()) == ERROR_SUCCESS;
}

}  // namespace

std::wstring VerbKeyOf(const wchar_t* fileClass) { return std::wstring(fileClass) + L"\\shell\\Brasquellotherin"; }
std::wstring CommandKeyOf(const wchar_t* fileClass) { return VerbKeyOf(fileClass) + L"\\command"; }

std::optional<StoredValue> ReadValue(HKEY root, const std::wstring& path, const std::wstring& name) {
  constexpr DWORD kFlags = RRF_RT_ANY | RRF_NOEXPAND;
  StoredValue value;
  if (::RegGetValueW(root, path.c_str(), name.c_str(), kFlags, &value.type, nullptr, &value.bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // Two spare wide zeros beyond the reported size keep the text terminated even if stored without
  // its zero: 10 bytes give 7 elements, 12 bytes are offered, and the last element stays zero.
  std::vector<wchar_t> data(value.bytes / sizeof(wchar_t) + 2, L'\0');
  DWORD size = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
  // Data that grew past the spare room between the two calls makes this read fail, and the value
  // counts as absent.
  if (::RegGetValueW(root, path.c_str(), name.c_str(), kFlags, &value.type, data.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The text ends at the first zero, while bytes keeps the size from the first call, which
  // ExpectVerbRegistered checks on its own.
  value.text = data.data();
  return value;
}

bool KeyExists(HKEY root, const std::wstring& path) {
  ScopedHkey key;
  return ::RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
}

void CreateKey(HKEY root, const std::wstring& path) {
  ScopedHkey key;
  ::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_READ, nullptr, key.Receive(), nullptr);
}

void DeleteTree(HKEY root, const std::wstring& path) { ::RegDeleteTreeW(root, path.c_str()); }

void ClearProgramRegistry() {
  // Deleting the whole program tree also removes the Config subkey that holds the settings.
  DeleteTree(HKEY_CURRENT_USER, L"Software\\Brasquellotherin");
  for (const wchar_t* fileClass : kFileClasses) DeleteTree(HKEY_CLASSES_ROOT, VerbKeyOf(fileClass));
}

void WriteSettingValue(const std::wstring& key, const std::wstring& text, DWORD type) {
  ::RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, key.c_str(), type, text.c_str(),
                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

std::optional<std::wstring> ReadSettingValue(const std::wstring& key) {
  const std::optional<StoredValue> value = ReadValue(HKEY_CURRENT_USER, kSettingsKey, key);
  // A setting stored as any other type, REG_EXPAND_SZ included, reads as absent.
  if (!value || value->type != REG_SZ) return std::nullopt;
  return value->text;
}

std::wstring OwnModulePath() {
  // 32768 characters covers the longest extended-length path; the returned length excludes the
  // terminating zero.
  std::vector<wchar_t> buffer(32768);
  const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  return std::wstring(buffer.data(), length);
}

void ExpectVerbRegistered(const wchar_t* fileClass, const std::wstring& programPath) {
  SCOPED_TRACE(fileClass);
  const std::optional<StoredValue> menu = ReadValue(HKEY_CLASSES_ROOT, VerbKeyOf(fileClass), L"");
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(menu->text, L"&Brasquellotherin");

  const std::optional<StoredValue> command = ReadValue(HKEY_CLASSES_ROOT, CommandKeyOf(fileClass), L"");
  ASSERT_TRUE(command);
  EXPECT_EQ(command->type, static_cast<DWORD>(REG_EXPAND_SZ));
  const std::wstring expected = L"\"" + programPath + L"\" %1";
  EXPECT_EQ(command->text, expected);
  // The stored size must count exactly one terminating zero: a 10-character command gives 22
  // bytes.
  EXPECT_EQ(command->bytes, (expected.size() + 1) * sizeof(wchar_t));
}

// Throws when the key's access list cannot be replaced, so a test never runs against a key it
// believes is locked.
ReadOnlyKey::ReadOnlyKey(HKEY root, std::wstring path) : root_(root), path_(std::move(path)) {
  // Protected: the access list of the key alone, nothing inherited.
  if (!SetKeyAccess(root_, path_, L"D:P(A;;KR;;;WD)")) throw std::runtime_error("cannot make the key read-only");
}

// Restores a protected list granting everyone full access, not whatever list the key had before;
// the result is ignored.
ReadOnlyKey::~ReadOnlyKey() { SetKeyAccess(root_, path_, L"D:P(A;;KA;;;WD)"); }

}  // namespace brasq::testing
