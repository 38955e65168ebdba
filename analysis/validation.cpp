/*
 * Checks whether a file is a 32-bit VB6 image. It walks from the DOS header to the PE header and
 * section table, then takes one of two paths. A library is judged by its export directory alone. A
 * program needs a push/call entry stub, a VB5! header signature and a runtime import. Plain
 * mismatches come back as a reason-coded LoadReason; the section-table and export-directory checks
 * throw ImageReadError instead. An accepted image returns an ImageInfo holding its sections, image
 * base, import RVA and VB header VA. Each stage is named to file.Reading before its reads.
 */
#include "analysis/validation.h"

#include <algorithm>
#include <array>
#include <string>

#include "analysis/image_read_error.h"
#include "analysis/hex_bytes.h"
#include "analysis/runtime_import.h"

namespace brasq {
namespace {

// The bytes 4D 5A, read as a little-endian 16-bit value, give 0x5A4D.
constexpr std::uint16_t kDosMagic = 0x5A4D;  // "MZ"
constexpr std::int64_t kLfanewAt = 60;
// Below 64 the PE header would overlap the 64-byte DOS header.
constexpr std::int64_t kMinLfanew = 64;
constexpr std::int64_t kMaxLfanew = 4096;
// The bytes 50 45 00 00, read little-endian, give 0x00004550.
constexpr std::uint32_t kPeSignature = 0x4550;  // "PE", 0, 0
constexpr std::int64_t kOptionalHeaderMagicAt = 24;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;

// Fields relative to the PE signature, in the PE32 layout.
constexpr std::int64_t kNumberOfSectionsAt = 6;
// The optional header starts 24 bytes past the signature (4 for the signature, 20 for the file
// header). The entry point lies 16 bytes into it (24 + 16 = 40), and the image base 28 bytes in
// (52).
constexpr std::int64_t kAddressOfEntryPointAt = 40;
constexpr std::int64_t kImageBaseAt = 52;
// The data directories start 96 bytes into the optional header (120). The export entry comes
// first; the import entry follows 8 bytes later (128).
constexpr std::int64_t kExportTableRvaAt = 120;
constexpr std::int64_t kImportTableRvaAt = 128;
// The section table follows a 224-byte PE32 optional header: 24 + 224 = 248.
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
// Both export counts must lie in 1 to this value, inclusive.
constexpr std::int32_t kMaxExportCount = 32'767;
constexpr std::string_view kDllCanUnloadNow = "DllCanUnloadNow";

// Entry stub: push <VB header VA>; call <runtime>.
constexpr std::uint8_t kStubPush = 0x68;
constexpr std::uint8_t kStubCall = 0xE8;
// Taken in place of push and call since the first release, so that every file
// that was ever listed is still listed.
constexpr std::uint8_t kStubPushAlternative = 0x5A;
constexpr std::uint8_t kStubCallAlternative = 0x11;
// The push's 4-byte operand follows its opcode, so the call's opcode is the sixth byte, at offset
// 5.
constexpr std::int64_t kStubOperandAt = 1;
constexpr std::int64_t kStubSixthByteAt = 5;
constexpr std::string_view kVbHeaderSignature = "VB5!";

// Fail throws for damage; Reject returns a rejection for Validate to hand back.
[[noreturn]] void Fail(ReasonCode code, std::string detail) { throw ImageReadError(code, std::move(detail)); }

LoadReason Reject(ReasonCode code, std::string detail) { return {code, std::move(detail)}; }

bool InRange(std::int32_t value, std::int32_t low, std::int32_t high) { return value >= low && value <= high; }

// Section names that well-known packers give their sections. A packed VB6
// program starts in the unpacker, so its entry stub is not the push/call.
struct PackerMark {
  std::string_view sectionName;
  std::string_view packer;
};
constexpr PackerMark kPackerMarks[] = {
    {"UPX0", "UPX"},          {"UPX1", "UPX"},         {"UPX2", "UPX"},          {".aspack", "ASPack"},
    {".adata", "ASPack"},     {"MPRESS1", "MPRESS"},   {"MPRESS2", "MPRESS"},    {"PEC2", "PECompact"},
    {"pec1", "PECompact"},    {".petite", "Petite"},   {".nsp0", "NsPack"},      {".nsp1", "NsPack"},
    {".vmp0", "VMProtect"},   {".vmp1", "VMProtect"},  {".themida", "Themida"},  {".enigma1", "Enigma"},
};

using SectionName = std::array<char, kSectionNameBytes>;

// The first section in table order that matches any mark decides the result; no match gives an
// empty view. A name is cut at its first zero byte: "UPX0\0\0\0\0" gives "UPX0", hence "UPX". With
// no zero, all 8 bytes are compared.
std::string_view PackerOf(const SectionName* names, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    const std::string_view name(names[k].data(), names[k].size());
    for (const PackerMark& mark : kPackerMarks) {
      if (name.substr(0, name.find('\0')) == mark.sectionName) return mark.packer;
    }
  }
  return {};
}

// A library is judged by the shape of its export directory alone; the VB header
// address stands in the code of the function with the lowest ordinal.
std::int64_t LibraryVbHeaderVa(ImageReader& file, const AddressMap& addresses, std::uint32_t exportRva) {
  file.Reading("the export directory");
  const std::int64_t directory = addresses.OffsetOfRva(exportRva);
  // Every read here, including the first function's code, comes before the count check. An error
  // they raise is therefore reported even when the counts are also out of range.
  const std::int32_t functionCount = file.ReadI32(directory + kNumberOfFunctionsAt);
  const std::int32_t nameCount = file.ReadI32(directory + kNumberOfNamesAt);
  const std::int32_t functions = file.ReadI32(directory + kAddressOfFunctionsAt);
  const std::int32_t names = file.ReadI32(directory + kAddressOfNamesAt);
  const std::int32_t nameOrdinals = file.ReadI32(directory + kAddressOfNameOrdinalsAt);

  file.Reading("the export address table");
  const std::int32_t firstFunction = file.ReadI32(addresses.OffsetOfRva(functions));
  file.Reading("the first exported function");
  const std::int64_t firstFunctionAt = file.RequireValid(addresses.OffsetOfRva(firstFunction));
  // The header VA is the 4 bytes starting 2 bytes into the first function's code.
  const std::int32_t vbHeaderVA = file.ReadI32(firstFunctionAt + 2);

  if (!InRange(functionCount, 1, kMaxExportCount) || !InRange(nameCount, 1, kMaxExportCount)) {
    Fail(ReasonCode::ExportCountOutOfRange, "the export directory counts " + std::to_string(functionCount) +
                                                " functions and " + std::to_string(nameCount) +
                                                " names; each must lie in 1 to 32767");
  }
  file.Reading("the export name table");
  const std::int64_t nameTable = file.RequireValid(addresses.OffsetOfRva(names));
  // Each name's RVA must map to a valid offset. DllCanUnloadNow must sit at a name index below
  // functionCount: with 4 functions, that name at index 4 fails.
  for (std::int32_t i = 0; i < nameCount; ++i) {
    file.Reading("the export name table");
    const std::int64_t nameAt = file.RequireValid(addresses.OffsetOfRva(file.ReadI32(nameTable + 4 * std::int64_t{i})));
    file.Reading("an export name");
    // The length test comes first, so a longer name that merely begins with DllCanUnloadNow does
    // not count.
    const bool isUnloadExport =
        file.CStringLength(nameAt) == kDllCanUnloadNow.size() && file.BytesEqual(nameAt, kDllCanUnloadNow);
    if (isUnloadExport && i >= functionCount) {
      Fail(ReasonCode::UnloadExportOutsideFunctions,
           "DllCanUnloadNow is export name " + std::to_string(i) + ", not below the function count " +
               std::to_string(functionCount));
    }
  }
  file.Reading("the export name ordinal table");
  // The ordinal table only has to map to a valid offset; its entries are not read.
  file.RequireValid(addresses.OffsetOfRva(nameOrdinals));
  return vbHeaderVA;
}

// What the file holds where a signature of `count` bytes should be: the bytes
// read as `value`, or, where the file ends before them, its length and what
// it does hold (bytes past the end read as zero, which the file does not have).
std::string Found(const ImageReader& file, std::int64_t offset, std::uint64_t value, int count) {
  if (offset + count <= file.Size()) return "found " + HexBytes(value, count);
  const std::int64_t size = file.Size();
  std::string text = "the file has " + std::to_string(size) + (size == 1 ? " byte" : " bytes");
  // An offset at or past the end gives 0 held bytes, so only the length is reported. A 1-byte file
  // checked for MZ at offset 0 holds 1.
  const std::int64_t held = std::max<std::int64_t>(0, size - offset);
  if (held > 0) text += ", found only " + HexBytes(value, static_cast<int>(held));
  return text;
}

}  // namespace

Validation Validate(ImageReader& file) {
  file.Reading("the DOS header");
  const std::uint16_t magic = file.ReadU16(0);
  if (magic != kDosMagic) {
    return Reject(ReasonCode::NoMz, "no MZ signature at offset 0 (" + Found(file, 0, magic, 2) + ")");
  }
  // The value is widened to 64 bits, so an e_lfanew above 2^31 stays positive and fails the range
  // test.
  const std::int64_t pe = file.ReadU32(kLfanewAt);
  if (pe < kMinLfanew || pe > kMaxLfanew) {
    return Reject(ReasonCode::LfanewOutOfRange,
                  "e_lfanew is " + std::to_string(pe) + ", outside 64 to 4096 where the PE header must start");
  }
  file.Reading("the PE header");
  const std::uint32_t signature = file.ReadU32(pe);
  if (signature != kPeSignature) {
    return Reject(ReasonCode::NoPeSignature, "no PE\\0\\0 signature at offset " + std::to_string(pe) + " (" +
                                                 Found(file, pe, signature, 4) + ")");
  }
  // A 64-bit image lays out its optional header otherwise, so no field below
  // would be what it is read as. Bytes past the end read as zeros, which never
  // make this Magic.
  if (file.ReadU16(pe + kOptionalHeaderMagicAt) == kPe32PlusMagic) {
    return Reject(ReasonCode::NotThirtyTwoBit, "a 64-bit (PE32+) image: Visual Basic 6 builds only 32-bit images");
  }

  const std::uint16_t sectionCount = file.ReadU16(pe + kNumberOfSectionsAt);
  const std::uint32_t entryPoint = file.ReadU32(pe + kAddressOfEntryPointAt);
  ImageInfo info;
  info.imageBase = file.ReadU32(pe + kImageBaseAt);
  const std::uint32_t exportRva = file.ReadU32(pe + kExportTableRvaAt);
  const std::uint32_t importRva = file.ReadU32(pe + kImportTableRvaAt);

  if (sectionCount > AddressMap::kMaxSections) {
    Fail(ReasonCode::TooManySections, "the PE header gives " + std::to_string(sectionCount) + " sections, more than 16");
  }
  std::array<SectionName, AddressMap::kMaxSections> sectionNames{};
  file.Reading("the section table");
  for (std::int64_t k = 0; k < sectionCount; ++k) {
    const std::int64_t header = pe + kSectionTableAt + kSectionHeaderBytes * k;
    // Only the 8 name bytes are checked against the file size; the section's other fields are read
    // without that check.
    if (header + kSectionNameBytes > file.Size()) {
      Fail(ReasonCode::SectionTableCutOff, "the name of section " + std::to_string(k) + " at offset " +
                                               std::to_string(header) + " runs past the end of the file (" +
                                               std::to_string(file.Size()) + " bytes)");
    }
    for (std::int64_t i = 0; i < kSectionNameBytes; ++i) {
      sectionNames[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] = static_cast<char>(file.ReadU8(header + i));
    }
    info.addresses.AddSection({file.ReadU32(header + kSectionVirtualAddressAt),
                               file.ReadU32(header + kSectionSizeOfRawDataAt),
                               file.ReadU32(header + kSectionPointerToRawDataAt)});
  }

  // Set before the library branch, because WithLibraryHint reads the import table through info.
  // isLibrary is likewise set before the hint is asked for.
  info.importTableRva = importRva;
  // Any non-zero export RVA takes the library path, which has no entry-stub, VB5! or runtime
  // check.
  if (exportRva != 0) {
    info.isLibrary = true;
    try {
      info.vbHeaderVa = LibraryVbHeaderVa(file, info.addresses, exportRva);
    } catch (const ImageReadError& error) {
      throw ImageReadError(WithLibraryHint(file, info, error.Reason()));
    }
    return info;
  }

  file.Reading("the entry point");
  const std::int64_t stub = file.RequireValid(info.addresses.OffsetOfRva(entryPoint));
  const std::uint8_t first = file.ReadU8(stub);
  // The operand is read before the stub is judged, so a rejection can show the five bytes found.
  info.vbHeaderVa = file.ReadU32(stub + kStubOperandAt);
  const std::uint8_t sixth = file.ReadU8(stub + kStubSixthByteAt);
  const bool pushes = first == kStubPush || first == kStubPushAlternative;
  const bool calls = sixth == kStubCall || sixth == kStubCallAlternative;
  // Both checks must pass: a first byte of 0x68 with a sixth byte of 0x90 is rejected.
  if (!pushes || !calls) {
    std::string detail = "entry point code at offset " + std::to_string(stub) + " is not push/call (found " +
                         HexBytes(first, 1) + ' ' + HexBytes(static_cast<std::uint64_t>(info.vbHeaderVa), 4) + ' ' +
                         HexBytes(sixth, 1) + ")";
    // Only the names of the sectionCount sections read above are searched.
    const std::string_view packer = PackerOf(sectionNames.data(), sectionCount);
    if (!packer.empty()) detail += ": packed with " + std::string(packer) + "?";
    return Reject(ReasonCode::EntryNotPushCall, std::move(detail));
  }
  file.Reading("the VB header");
  const std::int64_t header = info.OffsetOfVa(info.vbHeaderVa);
  if (!file.BytesEqual(header, kVbHeaderSignature)) {
    return Reject(ReasonCode::NoVb5Signature, "no VB5! signature at the VB header, offset " + std::to_string(header) +
                                                  " (found " + HexBytes(file.ReadU32(header), 4) + ")");
  }
  // The runtime check comes last and applies only to programs; an accepted program's ImageInfo
  // follows.
  if (auto rejection = RuntimeRejection(file, info.addresses, importRva)) return *rejection;
  return info;
}

}  // namespace brasq
