#pragma once
// A path as the operating system spells it: wide characters on Windows, bytes elsewhere.
#include <filesystem>
#include <string>
#include <string_view>

namespace brasq {

using PathText = std::filesystem::path::string_type;
using PathChar = std::filesystem::path::value_type;
using PathView = std::basic_string_view<PathChar>;

}  // namespace brasq
