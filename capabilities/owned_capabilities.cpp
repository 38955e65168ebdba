#include "capabilities/owned_capabilities.h"

namespace brasq::capabilities {

OwnedCapabilities::OwnedCapabilities(std::span<const Capability> found) {
  std::size_t count = 0;
  for (const Capability& capability : found) count += capability.declares.size();
  // Reserved whole, so that no span taken below is left behind by a reallocation.
  declares_.reserve(count);
  capabilities_.reserve(found.size());
  for (const Capability& capability : found) {
    const std::size_t first = declares_.size();
    declares_.insert(declares_.end(), capability.declares.begin(), capability.declares.end());
    capabilities_.push_back({capability.rule, std::span(declares_).subspan(first, capability.declares.size())});
  }
}

}  // namespace brasq::capabilities
