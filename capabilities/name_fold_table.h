#pragma once
// The Unicode data rule names are compared by, made at build time by
// make_name_fold_table.py: full canonical decompositions (Hangul syllables
// aside) and canonical combining classes, each sorted by code point.
#include <cstddef>
#include <cstdint>

namespace brasq::capabilities::fold {

struct Decomposition {
  char32_t code;
  std::uint32_t first;  // into kPieces
  std::uint32_t count;
};
struct CombiningClass {
  char32_t code;
  std::uint8_t value;
};

extern const Decomposition kDecompositions[];
extern const std::size_t kDecompositionCount;
extern const char32_t kPieces[];
extern const CombiningClass kCombiningClasses[];
extern const std::size_t kCombiningClassCount;

}  // namespace brasq::capabilities::fold
