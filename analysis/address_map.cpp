/*
 * Maps an RVA to a file offset through the first added section whose raw data covers it.
 */
#include "analysis/address_map.h"

namespace brasq {

void AddressMap::AddSection(const SectionPlacement& section) {
  if (count_ < kMaxSections) sections_[count_++] = section;
}

std::int64_t AddressMap::OffsetOfRva(std::int64_t rva) const {
  for (std::size_t i = 0; i < count_; ++i) {
    const SectionPlacement& s = sections_[i];
    const std::int64_t start = s.virtualAddress;
    // RVA 0x1010 in a section at 0x1000 placed at file offset 0x400 gives offset 0x410.
    if (rva >= start && rva < start + static_cast<std::int64_t>(s.sizeOfRawData)) {
      return static_cast<std::int64_t>(s.pointerToRawData) + (rva - start);
    }
  }
  return rva;
}

}  // namespace brasq
