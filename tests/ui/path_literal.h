#pragma once
// Test paths written once for both builds: PathText is UTF-8 bytes on Linux and
// UTF-16 on Windows.
#include <filesystem>
#include <string_view>

#include "platform/path_text.h"

namespace brasq::testing {

inline PathText PathOf(std::u16string_view text) { return std::filesystem::path(text).native(); }

}  // namespace brasq::testing
