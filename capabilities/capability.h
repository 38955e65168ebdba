#pragma once
// What a rule set found in one image: the rules that fired, each with the
// declares that made it true.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "capabilities/rule.h"

namespace brasq::capabilities {

struct Capability {
  const Rule* rule = nullptr;  // owned by the rule set matched
  // Indexes into the image's declares, in table order, each once; owned by
  // the matcher that found it.
  std::span<const std::uint32_t> declares;
};

// For each declare of an image, the capabilities it took part in: indexes
// into the list matched, in its order (by namespace, then rule).
class DeclareCapabilities {
 public:
  DeclareCapabilities(std::span<const Capability> capabilities, std::size_t declareCount);

  std::span<const std::uint32_t> Of(std::size_t declare) const {
    return std::span(items_).subspan(starts_[declare], starts_[declare + 1] - starts_[declare]);
  }

 private:
  std::vector<std::uint32_t> starts_;  // declareCount + 1 entries into items_
  std::vector<std::uint32_t> items_;
};

}  // namespace brasq::capabilities
