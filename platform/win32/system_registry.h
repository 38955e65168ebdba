#pragma once
// The registry calls of the Explorer verb on the real registry, in their W forms
// so that a program path outside the ANSI code page is stored unchanged.
#include "platform/registry.h"

namespace brasq {

class SystemRegistry final : public RegistryService {
 public:
  OpenedKey CreateClassesKey(std::u16string_view subKey) override;
  OpenedKey OpenClassesKey(std::u16string_view subKey) override;
  RegistryStatus SetClassesValue(std::u16string_view subKey, std::u16string_view text, std::uint32_t length) override;
  std::size_t ReadModuleFileName(std::span<char16_t> buffer) override;
};

}  // namespace brasq
