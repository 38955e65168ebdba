#pragma once
// What a Matcher found, copied so that it outlives the matcher's next Match:
// for a front end that keeps it with the load it was found in. The rules it
// points to stay the rule set's, which must outlive it.
#include <cstdint>
#include <span>
#include <vector>

#include "capabilities/capability.h"

namespace brasq::capabilities {

class OwnedCapabilities {
 public:
  OwnedCapabilities() = default;
  explicit OwnedCapabilities(std::span<const Capability> found);
  // A moved vector keeps its storage, so the spans into rows_ stay valid.
  OwnedCapabilities(OwnedCapabilities&&) = default;
  OwnedCapabilities& operator=(OwnedCapabilities&&) = default;
  OwnedCapabilities(const OwnedCapabilities&) = delete;
  OwnedCapabilities& operator=(const OwnedCapabilities&) = delete;

  // As the matcher gave them, the rows of each in this object.
  std::span<const Capability> Found() const { return capabilities_; }

 private:
  std::vector<std::uint32_t> rows_;
  std::vector<Capability> capabilities_;
};

}  // namespace brasq::capabilities
