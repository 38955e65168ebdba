#pragma once
// Decides whether a file is an image compiled by Visual Basic 6 whose declares
// can be listed, and finds where its VB header lies.
#include <cstdint>
#include <optional>

#include "analysis/address_map.h"
#include "analysis/image_file.h"

namespace brasq {

// What validation hands to extraction.
struct ImageInfo {
  std::int64_t ImageBase = 0;
  std::int64_t VBHeaderVA = 0;
  // The section placement that validation read, so that extraction turns
  // addresses into offsets the same way.
  AddressMap Addresses;

  std::int64_t OffsetOfVa(std::int64_t va) const { return Addresses.OffsetOfVa(va, ImageBase); }
};

// Returns the ImageInfo of an accepted file and nothing for a rejected one.
// A failed read or a broken table rule throws ImageReadError.
std::optional<ImageInfo> CheckVBImage(ImageFile& file);

}  // namespace brasq
