#include "capabilities/owned_capabilities.h"

namespace brasq::capabilities {

OwnedCapabilities::OwnedCapabilities(std::span<const Capability> found) {
  std::size_t count = 0;
  for (const Capability& capability : found) count += capability.rows.size();
  // Reserved whole, so that no span taken below is left behind by a reallocation.
  rows_.reserve(count);
  capabilities_.reserve(found.size());
  for (const Capability& capability : found) {
    const std::size_t first = rows_.size();
    rows_.insert(rows_.end(), capability.rows.begin(), capability.rows.end());
    capabilities_.push_back({capability.rule, std::span(rows_).subspan(first, capability.rows.size())});
  }
}

}  // namespace brasq::capabilities
