#pragma once
// Small pieces of the English sentences that say why a file was refused.
#include <cstdint>
#include <string>

namespace brasq {

// The `count` low bytes of `value` in file order, as "4D 5A".
std::string HexBytes(std::uint64_t value, int count);

}  // namespace brasq
