#pragma once
// The declare set hash groups samples that declare the same functions,
// whatever their order and however often each is declared: two builds of one
// program whose declares moved about share it where their declare hashes
// differ. For each row: the library as shown (with the ".dll" the loader
// appends to a name without a dot), "!", the function as shown ("#N" for a
// declare by ordinal), the ASCII letters lowered and every other byte as
// stored. The distinct lines, sorted by their bytes, each followed by "\n",
// are hashed with MD5: `sort -u | md5sum` over the lines gives the same.
#include <atomic>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "analysis/load_result.h"

namespace brasq::scan {

// Lines of at most this many bytes in all (nearly every table: a table of a
// few hundred declares takes kilobytes) are copied, lowered, to be sorted;
// longer ones are sorted where the names are stored.
inline constexpr std::size_t kMostCopiedLineBytes = std::size_t{4} << 20;

// 32 lowercase hex digits, or nothing for an image without rows. Memory stays
// within kMostCopiedLineBytes and a few words a row however long the names,
// and the time about that of hashing their bytes. `stop`, when given, is looked at as the work goes, and
// once it is set the hash ends with nothing.
std::optional<std::string> DeclareSet(std::span<const Declare> rows, const std::atomic<bool>* stop = nullptr);

}  // namespace brasq::scan
