#pragma once
// What a run's summary counts of one record beyond its status, path and
// declare hash, gathered by the thread that loaded it while its declares are
// at hand: the summary itself sees the record later, from the run's thread,
// when the loader has moved on.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "analysis/load_result.h"

namespace brasq::cli {

// A name longer than this many stored bytes is counted by its first ones,
// followed by "…": real names are far shorter, and a hostile image's names
// of 32 KB each would otherwise make the summary's tables large.
inline constexpr std::size_t kLongestCountedName = 256;

struct RecordFacts {
  std::optional<ReasonCode> reason;  // why it did not load, when known
  bool member = false;               // a member of an archive, not a file
  bool firstOfArchive = false;       // the first member of an input's records: the summary counts its archive here
  // Distinct names, as UTF-8, each ended by a NUL (no stored name holds one):
  std::string functions;  // the declared functions, as stored
  std::string libraries;  // their libraries in ASCII lower case, without a final ".dll"
  std::string rules;      // the capability rules the record matched

  std::size_t Bytes() const { return functions.size() + libraries.size() + rules.size(); }
  std::size_t Capacity() const { return functions.capacity() + libraries.capacity() + rules.capacity(); }
};

// Sets `facts.functions` and `facts.libraries` from `declares`: each name once,
// in the order first declared.
void GatherDeclaredNames(std::span<const Declare> declares, RecordFacts& facts);

// Adds `name` to a NUL-ended list such as RecordFacts::rules.
inline void AppendName(std::string& names, std::string_view name) {
  names += name;
  names += '\0';
}

// Calls `visit` with each name of a NUL-ended list.
template <typename Visit>
void ForEachName(std::string_view names, Visit visit) {
  while (!names.empty()) {
    const std::size_t end = std::min(names.find('\0'), names.size());
    visit(names.substr(0, end));
    names.remove_prefix(std::min(end + 1, names.size()));
  }
}

}  // namespace brasq::cli
