#pragma once
// A YARA rule that hunts for images declaring what one image declares: its
// declared function and library names as text strings, most of which must
// stand in a file that starts like a PE image.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "analysis/load_result.h"

namespace brasq::record {

// YARA refuses a rule of more than 10,000 strings, and a string of more than
// its lexer's 8,192 bytes.
inline constexpr std::size_t kMostRuleStrings = 10'000;
// No function or library name of a real declare is this long; a longer one is
// matched by its first bytes.
inline constexpr std::size_t kMostStringBytes = 256;

// The rule `vb6_declares_<declareHash>` (the image's declare hash, 32
// lower-case hex digits) for the image's declares, its text ending in a
// newline. Its strings are the names as the declare hash takes them, in table
// order (function, then library; a declare by ordinal stores no function name, so
// only its library's), ASCII lowered and each once, matched
// ignoring case: a library without a final ".dll", ".ocx" or ".sys", so that
// every image of that hash holds every string, whatever case or extension its
// names are stored in; a longer name by its first kMostStringBytes bytes; only
// the first kMostRuleStrings of them. Its condition is `uint16(0) == 0x5A4D`
// and more than half of them. None when no declare has a name to match.
std::optional<std::string> YaraRule(std::string_view declareHash, std::span<const Declare> declares);

}  // namespace brasq::record
