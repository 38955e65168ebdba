#pragma once
// Rules generated for the measurements, shaped as the built-in ones: an "and"
// of a function and an "or" of two, each drawn from the functions the
// Windows-API batch declares, so that many of them are touched by every image
// of it: the most matching work so many rules can ask for. The same rules in
// memory, for the engine's measurements, and as rule files and as one compiled
// rule file, for the command line's --rules.
#include <filesystem>
#include <vector>

#include "capabilities/rule.h"
#include "platform/path_text.h"

namespace brasq::bench {

inline constexpr int kGeneratedRules = 1'000;

// The same `count` rules on every call.
std::vector<capabilities::Rule> GeneratedRules(int count);

// GeneratedRules(count) written to a new folder under `folder`, one rule file
// a rule; the new folder's path.
PathText WriteGeneratedRuleFiles(const std::filesystem::path& folder, int count);

// GeneratedRules(count) written into one compiled rule file under `folder`,
// as --compile-rules writes them; its path.
PathText WriteGeneratedCompiledRules(const std::filesystem::path& folder, int count);

}  // namespace brasq::bench
