/*
 * Works on HKEY_CLASSES_ROOT with the W registry calls, making each char16_t text a wide string
 * first. Create and open wrap the key they are handed in a SystemRegistryKey, which owns and
 * closes it. On failure they give a null key with the failing status. Every write reports the
 * system's status unchanged.
 */
#include <windows.h>

#include "platform/win32/scoped_handles.h"
#include "platform/win32/system_registry.h"
#include "platform/win32/wide_text.h"

namespace brasq {
namespace {

class SystemRegistryKey final : public RegistryKey {
 public:
  explicit SystemRegistryKey(ScopedHkey key) : key_(std::move(key)) {}

  RegistryStatus SetValueEx(std::u16string_view valueName, RegistryValueType type,
                            std::span<const std::byte> data) override {
    const std::wstring name = WideFromText(valueName);
    // The type's value is passed as the system's type code, and the data as raw bytes with its own
    // length.
    return ::RegSetValueExW(key_.Get(), name.c_str(), 0, static_cast<DWORD>(type),
                            reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(data.size()));
  }

 private:
  ScopedHkey key_;
};

// Wraps the key that a create or open call handed out, or its failure.
OpenedKey Opened(LSTATUS status, ScopedHkey key) {
  if (status != ERROR_SUCCESS) return {status, nullptr};
  return {status, std::make_unique<SystemRegistryKey>(std::move(key))};
}

}  // namespace

OpenedKey SystemRegistry::CreateClassesKey(std::u16string_view subKey) {
  ScopedHkey key;
  // Opens the key if it exists and creates it otherwise.
  const LSTATUS status = ::RegCreateKeyW(HKEY_CLASSES_ROOT, WideFromText(subKey).c_str(), key.Receive());
  return Opened(status, std::move(key));
}

OpenedKey SystemRegistry::OpenClassesKey(std::u16string_view subKey) {
  ScopedHkey key;
  const LSTATUS status = ::RegOpenKeyW(HKEY_CLASSES_ROOT, WideFromText(subKey).c_str(), key.Receive());
  return Opened(status, std::move(key));
}

RegistryStatus SystemRegistry::SetClassesValue(std::u16string_view subKey, std::u16string_view text,
                                               std::uint32_t length) {
  const std::wstring wideText = WideFromText(text);
  // `length` goes to the system as given; it is not taken from the text.
  return ::RegSetValueW(HKEY_CLASSES_ROOT, WideFromText(subKey).c_str(), REG_SZ, wideText.c_str(), length);
}

std::size_t SystemRegistry::ReadModuleFileName(std::span<char16_t> buffer) {
  // A null module names this program's own executable. The count returned is in characters.
  return ::GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(buffer.data()), static_cast<DWORD>(buffer.size()));
}

}  // namespace brasq
