#pragma once
// An in-memory HKEY_CLASSES_ROOT that logs every call in a readable form, keeps
// the values written, and fails the calls that a test names.
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry.h"

namespace brasq::testing {

// ASCII as is, anything else as \uXXXX, so logs print readably.
std::string Printable(std::u16string_view text);

class FakeRegistry final : public RegistryService {
 public:
  // The program path that ReadModuleFileName reports; empty makes the call fail.
  std::u16string modulePath = u"C:\\Tools\\Brasquellotherin.exe";
  // Every call, in order: "create K", "close K", "set K = TEXT (LENGTH)",
  // "module", "open K", "setex K [NAME] type T, N bytes".
  std::vector<std::string> log;
  // The default value of each key, as written: REG_SZ text or RegSetValueEx bytes.
  std::map<std::u16string, std::u16string> menuTexts;
  std::map<std::u16string, std::pair<RegistryValueType, std::vector<std::byte>>> commandValues;

  // Makes the call `operation` ("create", "set", "open", "setex") on `key`
  // return `status` instead of succeeding.
  void Fail(std::string operation, std::u16string key, RegistryStatus status) {
    failures_[{std::move(operation), std::move(key)}] = status;
  }

  OpenedKey CreateClassesKey(std::u16string_view subKey) override;
  OpenedKey OpenClassesKey(std::u16string_view subKey) override;
  RegistryStatus SetClassesValue(std::u16string_view subKey, std::u16string_view text, std::uint32_t length) override;
  std::size_t ReadModuleFileName(std::span<char16_t> buffer) override;

 private:
  friend class FakeRegistryKey;
  RegistryStatus Outcome(const std::string& operation, std::u16string_view key) const;
  OpenedKey Opened(const std::string& operation, std::u16string_view subKey);

  std::map<std::pair<std::string, std::u16string>, RegistryStatus> failures_;
};

}  // namespace brasq::testing
