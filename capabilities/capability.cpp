/*
 * Builds a compressed index from each declare to its capabilities. One pass counts the rows of
 * each declare, and a prefix sum turns those counts into starts_. A second pass fills items_ in
 * capability order. Rows at or past declareCount are skipped.
 */
#include "capabilities/capability.h"

#include <numeric>

namespace brasq::capabilities {

DeclareCapabilities::DeclareCapabilities(std::span<const Capability> capabilities, std::size_t declareCount)
    : starts_(declareCount + 1, 0) {
  for (const Capability& capability : capabilities) {
    for (const std::uint32_t declare : capability.rows) {
      if (declare < declareCount) ++starts_[declare + 1];
    }
  }
  // Counts [0,2,1] become the starts [0,2,3].
  std::partial_sum(starts_.begin(), starts_.end(), starts_.begin());
  items_.resize(starts_.back());
  std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
  for (std::uint32_t i = 0; i < capabilities.size(); ++i) {
    for (const std::uint32_t declare : capabilities[i].rows) {
      if (declare < declareCount) items_[next[declare]++] = i;
    }
  }
}

}  // namespace brasq::capabilities
