#pragma once
// Decides whether a file is an image compiled by Visual Basic 6 whose declares
// can be listed, and finds where its VB header lies.
#include <cstdint>
#include <optional>

#include "analysis/address_map.h"
#include "analysis/image_reader.h"
#include "analysis/load_result.h"

namespace brasq {

// What validation hands to extraction.
struct ImageInfo {
  std::int64_t imageBase = 0;
  std::int64_t vbHeaderVa = 0;
  // Judged by its export directory; a program by its entry code.
  bool isLibrary = false;
  std::uint32_t importTableRva = 0;
  // The section placement that validation read, so that extraction turns
  // addresses into offsets the same way.
  AddressMap addresses;

  std::int64_t OffsetOfVa(std::int64_t va) const { return addresses.OffsetOfVa(va, imageBase); }
};

// The ImageInfo of an accepted file, or why it was rejected.
class Validation {
 public:
  Validation(ImageInfo info) : info_(std::move(info)) {}       // NOLINT(google-explicit-constructor)
  Validation(LoadReason rejection) : rejection_(std::move(rejection)) {}  // NOLINT(google-explicit-constructor)

  explicit operator bool() const { return info_.has_value(); }
  const ImageInfo& operator*() const { return *info_; }
  const ImageInfo* operator->() const { return &*info_; }
  // Why the file was rejected; only for a rejected file.
  const LoadReason& Rejection() const { return *rejection_; }

 private:
  std::optional<ImageInfo> info_;
  std::optional<LoadReason> rejection_;
};

// Accepts or rejects the file. A failed read or a broken table rule throws
// ImageReadError with its reason.
Validation Validate(ImageReader& file);

}  // namespace brasq
