#pragma once
// The declare hash groups samples that declare the same functions, as an import
// hash groups PE files. For each row in table order: the library as shown, its
// ASCII letters lowered and a final ".dll", ".ocx" or ".sys" removed, then ".",
// then the function name lowered the same way; every other byte stays as stored
// in the image. The items are joined with "," and hashed with MD5.
#include <atomic>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "analysis/load_result.h"

namespace brasq::scan {

// Rows hashed or written between two looks at whether the run has stopped.
inline constexpr std::size_t kRowsBetweenStops = 256;
// The hashed text is gathered into pieces of this size: MD5 takes large pieces
// faster than many small ones.
inline constexpr std::size_t kHashedPieceBytes = 8 * 1024;

// A library as the hash takes it, before lowering: without a final ".dll",
// ".ocx" or ".sys" in any case.
std::string_view HashedLibrary(std::string_view library);

// 32 lowercase hex digits, or nothing for an image without rows. A huge table
// takes seconds to hash: `stop`, when given, is looked at between groups of
// rows, and once it is set the hash ends with nothing.
std::optional<std::string> DeclareHash(std::span<const Declare> rows, const std::atomic<bool>* stop = nullptr);

}  // namespace brasq::scan
