#pragma once
// Turns the addresses found in an image's headers into file offsets. An RVA that
// falls inside a section's raw data is moved by that section's file position;
// any other RVA is taken unchanged as an offset. A VA first loses imageBase.
#include <array>
#include <cstdint>

namespace brasq {

struct SectionPlacement {
  std::uint32_t virtualAddress = 0;
  std::uint32_t sizeOfRawData = 0;
  std::uint32_t pointerToRawData = 0;
};

class AddressMap {
 public:
  static constexpr std::size_t kMaxSections = 16;

  // Sections are consulted in the order added; the first that holds an RVA wins.
  void AddSection(const SectionPlacement& section);

  std::int64_t OffsetOfRva(std::int64_t rva) const;
  // Exactly VA − imageBase, then as an RVA; a negative difference stays an invalid offset.
  std::int64_t OffsetOfVa(std::int64_t va, std::int64_t imageBase) const { return OffsetOfRva(va - imageBase); }

 private:
  std::array<SectionPlacement, kMaxSections> sections_{};
  std::size_t count_ = 0;
};

}  // namespace brasq
