#pragma once
// What an image's import descriptors say of the Visual Basic 6 runtime.
#include <cstdint>
#include <optional>

#include "analysis/address_map.h"
#include "analysis/validation.h"
#include "analysis/image_reader.h"
#include "analysis/load_result.h"

namespace brasq {

// Why a program is rejected when its import descriptors, read in order until
// MSVBVM60.DLL or a descriptor without a name, do not name the runtime; none
// when they do. A first descriptor without a name is compared as the name at
// offset 0, which never matches. An invalid offset throws ImageReadError.
std::optional<LoadReason> RuntimeRejection(ImageReader& file, const AddressMap& addresses, std::uint32_t importRva);

// `reason`, given for a load on the library path that failed, with the word
// added that the image does not import the runtime, when its import table
// (read to its end, a bounded number of descriptors) names no MSVBVM60.DLL: an
// ordinary DLL fails that path at whatever its export directory points to, and
// the reason alone would call it damaged; it is then marked notVisualBasic, so
// the load is a rejection. Otherwise `reason` unchanged. Never throws.
LoadReason WithLibraryHint(ImageReader& file, const ImageInfo& info, LoadReason reason);

}  // namespace brasq
