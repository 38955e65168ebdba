/*
 * Implements the in-memory registry declared in fake_registry.h. Create and open calls log
 * themselves and ask Outcome whether a test has failed that operation on that key. On success they
 * hand back a FakeRegistryKey that points back at the registry. The key logs its own close from
 * its destructor, so the close lines in the log follow the lifetimes of the handles the caller
 * holds. SetClassesValue and ReadModuleFileName log and record straight into the registry's public
 * fields. All state lives in the FakeRegistry, and every key must be destroyed before it.
 */
#include "tests/shell/fake_registry.h"

#include <algorithm>
#include <cstdio>

namespace brasq::testing {

std::string Printable(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(static_cast<char>(c));
    } else {
      // A char16_t needs at most four hex digits, so the six characters and the zero always fit in
      // 8.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
      out += escaped;
    }
  }
  return out;
}

// Holds a reference to the registry it came from, which its destructor and SetValueEx write to, so
// it must not outlive that registry.
class FakeRegistryKey final : public RegistryKey {
 public:
  FakeRegistryKey(FakeRegistry& registry, std::u16string path) : registry_(registry), path_(std::move(path)) {}
  // A failed create or open returns no key, so no close is ever logged for a key that never
  // opened.
  ~FakeRegistryKey() override { registry_.log.push_back("close " + Printable(path_)); }

  RegistryStatus SetValueEx(std::u16string_view valueName, RegistryValueType type,
                            std::span<const std::byte> data) override {
    registry_.log.push_back("setex " + Printable(path_) + " [" + Printable(valueName) + "] type " +
                            std::to_string(static_cast<unsigned>(type)) + ", " + std::to_string(data.size()) +
                            " bytes");
    // The failure lookup uses this handle's own path, so Fail("setex", K, ...) targets writes
    // through a handle opened on K.
    const RegistryStatus status = registry_.Outcome("setex", path_);
    // Only the unnamed default value is kept; named values are logged and dropped, and a failed
    // write stores nothing.
    if (status == kRegistryOk && valueName.empty()) {
      registry_.commandValues[path_] = {type, std::vector<std::byte>(data.begin(), data.end())};
    }
    return status;
  }

 private:
  FakeRegistry& registry_;
  std::u16string path_;
};

// The match on (operation, key) is exact; any pair not given to Fail succeeds.
RegistryStatus FakeRegistry::Outcome(const std::string& operation, std::u16string_view key) const {
  const auto found = failures_.find({operation, std::u16string(key)});
  return found == failures_.end() ? kRegistryOk : found->second;
}

// The call is logged before the failure check, so failing calls still appear in the log.
OpenedKey FakeRegistry::Opened(const std::string& operation, std::u16string_view subKey) {
  log.push_back(operation + " " + Printable(subKey));
  const RegistryStatus status = Outcome(operation, subKey);
  if (status != kRegistryOk) return {status, nullptr};
  return {status, std::make_unique<FakeRegistryKey>(*this, std::u16string(subKey))};
}

OpenedKey FakeRegistry::CreateClassesKey(std::u16string_view subKey) { return Opened("create", subKey); }

OpenedKey FakeRegistry::OpenClassesKey(std::u16string_view subKey) { return Opened("open", subKey); }

RegistryStatus FakeRegistry::SetClassesValue(std::u16string_view subKey, std::u16string_view text,
                                             std::uint32_t length) {
  log.push_back("set " + Printable(subKey) + " = " + Printable(text) + " (" + std::to_string(length) + ")");
  const RegistryStatus status = Outcome("set", subKey);
  // The length is only logged; the whole text is stored whatever length was passed.
  if (status == kRegistryOk) menuTexts[std::u16string(subKey)] = text;
  return status;
}

std::size_t FakeRegistry::ReadModuleFileName(std::span<char16_t> buffer) {
  // As GetModuleFileNameW: a name that does not fit is cut to the buffer's
  // size, without a terminating zero, and that size is returned.
  log.push_back("module");
  // An empty path makes the call fail with 0.
  if (modulePath.empty()) return 0;
  const std::size_t copied = std::min(modulePath.size(), buffer.size());
  std::copy_n(modulePath.begin(), copied, buffer.begin());
  // A zero is written only when room remains: a 260-unit path in a 260-unit buffer copies 260 and
  // writes none, so a caller can tell the name was cut only because the result equals the buffer's
  // size.
  if (copied < buffer.size()) buffer[copied] = u'\0';
  return copied;
}

}  // namespace brasq::testing
