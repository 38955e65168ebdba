#pragma once
// Settings kept in memory, with a log of the writes in order.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/settings_store.h"

namespace brasq::testing {

class MemorySettingsStore final : public SettingsStore {
 public:
  // (section, key) -> text.
  std::map<std::pair<std::u16string, std::u16string>, std::u16string> values;
  // Every write as (key, text), in order; the section is checked to be "Config".
  std::vector<std::pair<std::u16string, std::u16string>> writes;
  // Every key read, in order.
  std::vector<std::u16string> reads;

  std::u16string ReadSetting(std::u16string_view section, std::u16string_view key,
                             std::u16string_view defaultText) override {
    reads.emplace_back(key);
    const auto found = values.find({std::u16string(section), std::u16string(key)});
    return found == values.end() ? std::u16string(defaultText) : found->second;
  }

  void WriteSetting(std::u16string_view section, std::u16string_view key, std::u16string_view text) override {
    writes.emplace_back(std::u16string(section) == kConfigSection
                            ? std::u16string(key)
                            : std::u16string(section) + u"/" + std::u16string(key),
                        std::u16string(text));
    values[{std::u16string(section), std::u16string(key)}] = text;
  }

  // The stored text of a key of "Config", if any.
  const std::u16string* Find(std::u16string_view key) const {
    const auto found = values.find({std::u16string(kConfigSection), std::u16string(key)});
    return found == values.end() ? nullptr : &found->second;
  }
};

}  // namespace brasq::testing
