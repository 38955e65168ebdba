/*
 * Reads the PE import table of an accepted image. Descriptors are walked in order until one has a
 * zero name address. For each library other than the VB runtime, its lookup table is walked entry
 * by entry into PeImports. A bound passed or a read outside the file is thrown as Malformed or
 * ImageReadError, and each entry point catches it. ImportedRuntime walks the same descriptors but
 * keeps only the first runtime name.
 */
#include "analysis/pe_imports.h"

#include <functional>
#include <string_view>

#include "analysis/image_read_error.h"
#include "analysis/image_text.h"
#include "platform/ascii_case.h"

namespace brasq {
namespace {

// IMAGE_IMPORT_DESCRIPTOR
constexpr std::int64_t kDescriptorBytes = 20;
constexpr std::int64_t kOriginalFirstThunkAt = 0;  // the import lookup table
constexpr std::int64_t kNameAt = 12;
constexpr std::int64_t kFirstThunkAt = 16;  // the import address table, as stored
// An import lookup table entry of a 32-bit image.
constexpr std::int64_t kThunkBytes = 4;
// By the PE format, a 32-bit entry with its high bit set imports by ordinal, held in its low 16
// bits; otherwise it is the RVA of a hint/name entry.
constexpr std::uint32_t kByOrdinal = 0x8000'0000;
constexpr std::int64_t kHintBytes = 2;  // before the name in a hint/name entry

// What ends the reading of a malformed table, with its note.
struct Malformed {
  std::string note;
};

bool IsRuntime(std::string_view library) {
  // Compared on a lowered copy, so the runtime counts in any case, such as Msvbvm60.dll.
  std::string lowered(library);
  LowerInPlace(lowered.data(), lowered.size());
  return lowered == "msvbvm60.dll" || lowered == "msvbvm50.dll";
}

// Calls `visit` with the offset and library name of each descriptor, in order,
// until the descriptor whose name address is 0 that ends the table.
void ForEachDescriptor(ImageReader& file, const ImageInfo& info,
                       const std::function<void(std::int64_t, std::string&&)>& visit) {
  // An image whose import table address is 0 yields no descriptors, so ReadPeImports gives no
  // imports and no note.
  if (info.importTableRva == 0) return;
  file.Reading("the import table");
  const std::int64_t table = info.addresses.OffsetOfRva(info.importTableRva);
  for (std::size_t k = 0;; ++k) {
    const std::int64_t descriptor = table + kDescriptorBytes * static_cast<std::int64_t>(k);
    // A descriptor that does not fit wholly in the file makes the table malformed before its name
    // address is read.
    if (!HoldsBytes(file, descriptor, kDescriptorBytes)) {
      throw Malformed{"import descriptor " + std::to_string(k) + " at offset " + std::to_string(descriptor) +
                      " lies outside the file"};
    }
    const std::uint32_t nameRva = file.ReadU32(descriptor + kNameAt);
    if (nameRva == 0) return;
    // The check comes after the terminator test, so a table of exactly 4096 descriptors passes:
    // the descriptor at k = 4096 may be the terminator, and only a named one there throws.
    if (k == kMaxImportDescriptors) {
      throw Malformed{"the import table goes on past " + std::to_string(kMaxImportDescriptors) + " descriptors"};
    }
    const std::int64_t nameAt = info.addresses.OffsetOfRva(nameRva);
    std::optional<std::string> name = TextAt(file, nameAt, kMaxImportNameBytes);
    if (!name) {
      throw Malformed{"import descriptor " + std::to_string(k) + " names no library the file holds (offset " +
                      std::to_string(nameAt) + ")"};
    }
    visit(descriptor, std::move(*name));
  }
}

void ReadFunctions(ImageReader& file, const ImageInfo& info, std::int64_t descriptor, const std::string& library,
                   std::vector<PeImport>& imports) {
  // The lookup table is read first; the address table as stored stands in only when the lookup
  // address is 0.
  std::uint32_t thunksRva = file.ReadU32(descriptor + kOriginalFirstThunkAt);
  if (thunksRva == 0) thunksRva = file.ReadU32(descriptor + kFirstThunkAt);
  if (thunksRva == 0) return;  // a DLL named for its loading alone
  const std::int64_t thunks = info.addresses.OffsetOfRva(thunksRva);
  for (std::int64_t i = 0;; ++i) {
    const std::int64_t thunk = thunks + kThunkBytes * i;
    if (!HoldsBytes(file, thunk, kThunkBytes)) {
      throw Malformed{"the import lookup table of " + library + " runs out of the file at offset " +
                      std::to_string(thunk)};
    }
    const std::uint32_t entry = file.ReadU32(thunk);
    if (entry == 0) return;
    // The count covers all DLLs, since `imports` already holds the functions of earlier libraries:
    // the 65,537th function overall throws.
    if (imports.size() == kMaxImportedFunctions) {
      throw Malformed{"the import table lists more than " + std::to_string(kMaxImportedFunctions) + " functions"};
    }
    PeImport& imported = imports.emplace_back();
    imported.library = library;
    if (entry & kByOrdinal) {
      // The cast keeps the low 16 bits: entry 0x8000'0010 gives ordinal 16 and the name "#16".
      imported.ordinal = static_cast<std::uint16_t>(entry);
      imported.function = "#" + std::to_string(*imported.ordinal);
      continue;
    }
    // The name text starts past the 2-byte hint at the entry's RVA.
    const std::int64_t nameAt = info.addresses.OffsetOfRva(entry) + kHintBytes;
    std::optional<std::string> name = TextAt(file, nameAt, kMaxImportNameBytes);
    if (!name) {
      throw Malformed{"import " + std::to_string(i) + " of " + library + " has no name the file holds (offset " +
                      std::to_string(nameAt) + ")"};
    }
    imported.function = std::move(*name);
  }
}

}  // namespace

PeImports ReadPeImports(ImageReader& file, const ImageInfo& info) {
  PeImports read;
  try {
    ForEachDescriptor(file, info, [&](std::int64_t descriptor, std::string&& library) {
      if (!IsRuntime(library)) ReadFunctions(file, info, descriptor, library, read.imports);
    });
  } catch (const Malformed& malformed) {
    // Functions read before the damage are dropped, so a note always comes with an empty list.
    read.imports.clear();
    read.note = malformed.note;
  } catch (const ImageReadError& error) {
    read.imports.clear();
    read.note = error.Reason().detail;
  }
  return read;
}

std::optional<std::string> ImportedRuntime(ImageReader& file, const ImageInfo& info) {
  std::optional<std::string> runtime;
  try {
    ForEachDescriptor(file, info, [&](std::int64_t, std::string&& library) {
      // Only the first runtime named is kept; later descriptors are still walked, and if they
      // throw, the name already found is returned.
      if (!runtime && IsRuntime(library)) runtime = std::move(library);
    });
  } catch (const Malformed&) {
    // The descriptors before the damage still tell.
  } catch (const ImageReadError&) {
  }
  return runtime;
}

}  // namespace brasq
