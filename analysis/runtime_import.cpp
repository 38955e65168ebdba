#include "analysis/runtime_import.h"

#include <cctype>
#include <limits>
#include <string>
#include <string_view>

#include "analysis/image_read_error.h"

namespace brasq {
namespace {

constexpr std::int64_t kImportDescriptorBytes = 20;
constexpr std::int64_t kImportNameAt = 12;
constexpr std::string_view kRuntimeName = "MSVBVM60.DLL";
constexpr std::int64_t kAllDescriptors = std::numeric_limits<std::int64_t>::max();
// Real import tables name a few dozen DLLs; a table that goes on past this is
// not read to its end, and earns no hint.
constexpr std::int64_t kMostDescriptorsForHint = 4096;

struct RuntimeSearch {
  bool found = false;
  bool ended = false;         // the table ended without naming the runtime
  std::int64_t compared = 0;  // descriptors whose names were compared
};

// Compares the descriptors' names with the runtime's, in order, until it is
// found, a descriptor has no name or `limit` descriptors were looked at.
RuntimeSearch FindRuntime(ImageReader& file, const AddressMap& addresses, std::int64_t descriptors, std::int64_t limit) {
  RuntimeSearch search;
  for (std::int64_t k = 0; k < limit; ++k) {
    file.Reading("the import descriptors");
    const std::uint32_t name = file.ReadU32(descriptors + kImportDescriptorBytes * k + kImportNameAt);
    if (k == 0 || name != 0) {
      file.Reading("an imported library name");
      search.compared = k + 1;
      if (file.BytesEqual(addresses.OffsetOfRva(name), kRuntimeName)) {
        search.found = true;
        return search;
      }
    }
    if (name == 0) {
      search.ended = true;
      return search;
    }
  }
  return search;
}

// The name at `offset` when it is that of a VB runtime (MSVBVM…), else empty:
// a program that imports another runtime than VB6's is most likely a VB5 one.
std::string RuntimeNameAt(ImageReader& file, std::int64_t offset) {
  constexpr std::string_view kRuntimePrefix = "MSVBVM";
  if (offset < 0 || offset + static_cast<std::int64_t>(kRuntimeName.size()) > ImageReader::kMaxOffset) return {};
  std::string name;
  for (std::size_t i = 0; i < kRuntimeName.size(); ++i) {
    const auto byte = static_cast<char>(file.ReadU8(offset + static_cast<std::int64_t>(i)));
    if (byte == 0) break;
    name += byte;
  }
  std::string upper = name.substr(0, kRuntimePrefix.size());
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper != kRuntimePrefix) return {};
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  }
  return name;
}

// The name of the first import descriptor before `count` that names another VB
// runtime, or empty. Only asked once the file is rejected, over bytes already read.
std::string OtherRuntime(ImageReader& file, const AddressMap& addresses, std::int64_t descriptors, std::int64_t count) {
  for (std::int64_t k = 0; k < count; ++k) {
    const std::uint32_t name = file.ReadU32(descriptors + kImportDescriptorBytes * k + kImportNameAt);
    std::string runtime = RuntimeNameAt(file, addresses.OffsetOfRva(name));
    if (!runtime.empty()) return runtime;
  }
  return {};
}

// Whether the image's import table, read to its end, names no runtime.
bool NamesNoRuntime(ImageReader& file, const ImageInfo& info) {
  if (info.importTableRva == 0) return true;  // no import table at all
  try {
    const std::int64_t descriptors = info.addresses.OffsetOfRva(info.importTableRva);
    return FindRuntime(file, info.addresses, descriptors, kMostDescriptorsForHint).ended;
  } catch (const ImageReadError&) {
    return false;  // the part that cannot be read may name it
  }
}

}  // namespace

std::optional<LoadReason> RuntimeRejection(ImageReader& file, const AddressMap& addresses, std::uint32_t importRva) {
  const std::int64_t descriptors = addresses.OffsetOfRva(importRva);
  const RuntimeSearch search = FindRuntime(file, addresses, descriptors, kAllDescriptors);
  if (search.found) return std::nullopt;
  const std::string otherRuntime = OtherRuntime(file, addresses, descriptors, search.compared);
  if (!otherRuntime.empty()) {
    return LoadReason{ReasonCode::RuntimeNotImported,
                      "imports " + otherRuntime + " instead of MSVBVM60.DLL: not a VB6 image (VB5?)"};
  }
  return LoadReason{ReasonCode::RuntimeNotImported, "does not import the VB6 runtime MSVBVM60.DLL"};
}

LoadReason WithLibraryHint(ImageReader& file, const ImageInfo& info, LoadReason reason) {
  // A read the system failed says nothing of what the file is.
  if (!info.isLibrary || reason.code == ReasonCode::ReadFailed) return reason;
  if (NamesNoRuntime(file, info)) {
    reason.detail += "; the image does not import MSVBVM60.DLL, so it is probably not a Visual Basic 6 library";
    reason.notVisualBasic = true;
  }
  return reason;
}

}  // namespace brasq
