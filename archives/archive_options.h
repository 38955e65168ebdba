#pragma once
// What a reading of archives is given, and its defaults: the one home of these
// for the command line (every build, also one without the archive library,
// whose --help names them) and the Python module.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brasq::archives {

// The password malware samples are by custom shared with.
inline constexpr std::string_view kDefaultPassword = "infected";
inline constexpr std::uint64_t kDefaultMaxMemberSize = std::uint64_t{256} << 20;

struct ArchiveOptions {
  // Tried in order on each encrypted member.
  std::vector<std::string> passwords{std::string(kDefaultPassword)};
  // The most bytes held at once, summed over a member and the archives that
  // hold it, so a path never holds more however deep it nests.
  std::uint64_t maxMemberSize = kDefaultMaxMemberSize;
};

}  // namespace brasq::archives
