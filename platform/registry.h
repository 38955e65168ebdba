#pragma once
// The few registry calls with which the Explorer verb is registered under
// HKEY_CLASSES_ROOT, and the program's own file name that the verb's command
// names. Each call is as thin as the system call it stands for, so the order
// and the arguments of the registration can be checked against a fake.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace brasq {

// A Windows error code as the registry calls return it: 0 is success.
using RegistryStatus = std::int32_t;
inline constexpr RegistryStatus kRegistryOk = 0;

// Registry value types, with their Windows values.
enum class RegistryValueType : std::uint32_t { String = 1, ExpandString = 2 };

// An open key. Destroying it closes it (RegCloseKey), so no path leaves a key open.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // RegSetValueEx on this key: `data` is passed as is, its size as the length.
  virtual RegistryStatus SetValueEx(std::u16string_view valueName, RegistryValueType type,
                                    std::span<const std::byte> data) = 0;
};

struct OpenedKey {
  RegistryStatus status = kRegistryOk;
  std::unique_ptr<RegistryKey> key;  // set only when status is success
};

class RegistryService {
 public:
  virtual ~RegistryService() = default;
  // RegCreateKey under HKEY_CLASSES_ROOT: opens `subKey`, creating it and any
  // missing keys above it.
  virtual OpenedKey CreateClassesKey(std::u16string_view subKey) = 0;
  // RegOpenKey under HKEY_CLASSES_ROOT.
  virtual OpenedKey OpenClassesKey(std::u16string_view subKey) = 0;
  // RegSetValue under HKEY_CLASSES_ROOT: the default value of `subKey` as a
  // REG_SZ, with `length` passed as the call's length argument.
  virtual RegistryStatus SetClassesValue(std::u16string_view subKey, std::u16string_view text,
                                         std::uint32_t length) = 0;
  // GetModuleFileName (no module: the running program) into `buffer`: the number of
  // characters copied without the terminating zero; 0 when the call failed;
  // buffer.size() when the name did not fit and was cut.
  virtual std::size_t ReadModuleFileName(std::span<char16_t> buffer) = 0;
};

}  // namespace brasq
