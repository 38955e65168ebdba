/*
 * Decides from the PE headers whether a file is a VB6 image and finds its VB header. CheckVBImage
 * reads the DOS and PE headers and the section table into an AddressMap. An image with an export
 * table is then judged by LibraryVBHeaderVA; any other is judged by its entry stub, its VB header
 * signature and ImportsRuntime. Mismatched signatures return nothing, while broken tables and
 * invalid offsets throw ImageReadError.
 */
#include "analysis/check_vb_image.h"

#include "analysis/image_read_error.h"

namespace brasq {
namespace {

constexpr std::uint16_t kDosMagic = 0x5A4D;  // "MZ"
constexpr std::int64_t kLfanewAt = 60;
constexpr std::int64_t kMinLfanew = 64;
constexpr std::int64_t kMaxLfanew = 4096;
constexpr std::uint32_t kPeSignature = 0x4550;  // "PE", 0, 0

// Fields relative to the PE signature, in the PE32 layout.
constexpr std::int64_t kNumberOfSectionsAt = 6;
constexpr std::int64_t kAddressOfEntryPointAt = 40;
constexpr std::int64_t kImageBaseAt = 52;
constexpr std::int64_t kExportTableRvaAt = 120;
constexpr std::int64_t kImportTableRvaAt = 128;
constexpr std::int64_t kSectionTableAt = 248;

constexpr std::int64_t kSectionHeaderBytes = 40;
constexpr std::int64_t kSectionNameBytes = 8;
constexpr std::int64_t kSectionVirtualAddressAt = 12;
constexpr std::int64_t kSectionSizeOfRawDataAt = 16;
constexpr std::int64_t kSectionPointerToRawDataAt = 20;

// Export directory fields.
constexpr std::int64_t kNumberOfFunctionsAt = 20;
constexpr std::int64_t kNumberOfNamesAt = 24;
constexpr std::int64_t kAddressOfFunctionsAt = 28;
constexpr std::int64_t kAddressOfNamesAt = 32;
constexpr std::int64_t kAddressOfNameOrdinalsAt = 36;
constexpr std::int32_t kMaxExportCount = 32'767;
constexpr std::string_view kDllCanUnloadNow = "DllCanUnloadNow";

// Entry stub: push <VB header VA>; call <runtime>.
constexpr std::uint8_t kStubPush = 0x68;
constexpr std::uint8_t kStubPushAlternative = 0x5A;
constexpr std::uint8_t kStubCall = 0xE8;
constexpr std::uint8_t kStubCallAlternative = 0x11;
constexpr std::int64_t kStubOperandAt = 1;
constexpr std::int64_t kStubSixthByteAt = 5;
constexpr std::string_view kVBHeaderSignature = "VB5!";

constexpr std::int64_t kImportDescriptorBytes = 20;
constexpr std::int64_t kImportNameAt = 12;
constexpr std::string_view kRuntimeName = "MSVBVM60.DLL";

// Every table rule broken in this file ends the load through this throw, with a fixed English
// reason.
[[noreturn]] void Fail(const char* why) { throw ImageReadError(why); }

bool InRange(std::int32_t value, std::int32_t low, std::int32_t high) { return value >= low && value <= high; }

// A library is judged by the shape of its export directory alone; the VB header
// address stands in the code of the function with the lowest ordinal.
std::int64_t LibraryVBHeaderVA(ImageFile& file, const AddressMap& addresses, std::uint32_t exportRva) {
  // The directory's fields and the first function's code are read before the counts are checked,
  // so a bad offset among them throws first.
  const std::int64_t directory = addresses.OffsetOfRva(exportRva);
  const std::int32_t functionCount = file.ReadI32(directory + kNumberOfFunctionsAt);
  const std::int32_t nameCount = file.ReadI32(directory + kNumberOfNamesAt);
  const std::int32_t functions = file.ReadI32(directory + kAddressOfFunctionsAt);
  const std::int32_t names = file.ReadI32(directory + kAddressOfNamesAt);
  const std::int32_t nameOrdinals = file.ReadI32(directory + kAddressOfNameOrdinalsAt);

  const std::int32_t firstFunction = file.ReadI32(addresses.OffsetOfRva(functions));
  const std::int64_t firstFunctionAt = ImageFile::RequireValid(addresses.OffsetOfRva(firstFunction));
  // The first function table entry is an RVA, and the four bytes two bytes into that function's
  // code are taken as the VB header VA.
  const std::int32_t vbHeaderVA = file.ReadI32(firstFunctionAt + 2);

  if (!InRange(functionCount, 1, kMaxExportCount) || !InRange(nameCount, 1, kMaxExportCount)) {
    Fail("export counts out of range");
  }
  const std::int64_t nameTable = ImageFile::RequireValid(addresses.OffsetOfRva(names));
  for (std::int32_t i = 0; i < nameCount; ++i) {
    const std::int64_t nameAt =
        ImageFile::RequireValid(addresses.OffsetOfRva(file.ReadI32(nameTable + 4 * std::int64_t{i})));
    const bool isUnloadExport =
        file.CStringLength(nameAt) == kDllCanUnloadNow.size() && file.BytesEqual(nameAt, kDllCanUnloadNow);
    // With 3 functions, DllCanUnloadNow at name index 3 or later fails, while at index 0 to 2 it
    // passes. Other names only need a readable string.
    if (isUnloadExport && i >= functionCount) Fail("DllCanUnloadNow outside the function table");
  }
  // The ordinal table is not read; it is only required to map to a valid offset.
  ImageFile::RequireValid(addresses.OffsetOfRva(nameOrdinals));
  return vbHeaderVA;
}

// Whether the import descriptors name the VB6 runtime: the first descriptor is
// always compared; later ones until the first with no name.
bool ImportsRuntime(ImageFile& file, const AddressMap& addresses, std::uint32_t importRva) {
  const std::int64_t descriptors = addresses.OffsetOfRva(importRva);
  for (std::int64_t k = 0;; ++k) {
    const std::uint32_t name = file.ReadU32(descriptors + kImportDescriptorBytes * k + kImportNameAt);
    // The loop ends only on a match or on a zero name after the first descriptor.
    if (k > 0 && name == 0) return false;
    if (file.BytesEqual(addresses.OffsetOfRva(name), kRuntimeName)) return true;
  }
}

}  // namespace

std::optional<ImageInfo> CheckVBImage(ImageFile& file) {
  // A wrong signature here, in e_lfanew or in the PE signature is a rejection, not an error.
  if (file.ReadU16(0) != kDosMagic) return std::nullopt;
  const std::int64_t pe = file.ReadU32(kLfanewAt);
  if (pe < kMinLfanew || pe > kMaxLfanew) return std::nullopt;
  if (file.ReadU32(pe) != kPeSignature) return std::nullopt;

  const std::uint16_t sectionCount = file.ReadU16(pe + kNumberOfSectionsAt);
  const std::uint32_t entryPoint = file.ReadU32(pe + kAddressOfEntryPointAt);
  ImageInfo info;
  info.ImageBase = file.ReadU32(pe + kImageBaseAt);
  const std::uint32_t exportRva = file.ReadU32(pe + kExportTableRvaAt);
  const std::uint32_t importRva = file.ReadU32(pe + kImportTableRvaAt);

  // More sections than AddressMap can hold throw, since the extra sections would be dropped and
  // their RVAs mapped unchanged.
  if (sectionCount > AddressMap::kMaxSections) Fail("too many sections");
  for (std::int64_t k = 0; k < sectionCount; ++k) {
    const std::int64_t header = pe + kSectionTableAt + kSectionHeaderBytes * k;
    // Only the name part must lie inside the file; the address fields after it read as zero past
    // the end.
    if (header + kSectionNameBytes > file.Size()) Fail("section table cut off");
    info.Addresses.AddSection({file.ReadU32(header + kSectionVirtualAddressAt),
                               file.ReadU32(header + kSectionSizeOfRawDataAt),
                               file.ReadU32(header + kSectionPointerToRawDataAt)});
  }

  // A nonzero export RVA marks a library, whose entry stub, signature and imports are not checked.
  if (exportRva != 0) {
    info.VBHeaderVA = LibraryVBHeaderVA(file, info.Addresses, exportRva);
    return info;
  }

  const std::int64_t stub = ImageFile::RequireValid(info.Addresses.OffsetOfRva(entryPoint));
  const std::uint8_t first = file.ReadU8(stub);
  // The push operand follows its opcode as a little-endian 32-bit VA, so the call opcode falls at
  // byte 5.
  info.VBHeaderVA = file.ReadU32(stub + kStubOperandAt);
  const std::uint8_t sixth = file.ReadU8(stub + kStubSixthByteAt);
  if (first != kStubPush && first != kStubPushAlternative) return std::nullopt;
  if (sixth != kStubCall && sixth != kStubCallAlternative) return std::nullopt;
  // With image base 0x400000, a VBHeaderVA of 0x401200 gives RVA 0x1200, which the section map
  // turns into an offset.
  if (!file.BytesEqual(info.OffsetOfVa(info.VBHeaderVA), kVBHeaderSignature)) return std::nullopt;
  if (!ImportsRuntime(file, info.Addresses, importRva)) return std::nullopt;
  return info;
}

}  // namespace brasq
