#pragma once
// The functions an image imports through its PE import table, which a VB6
// program fills when it calls Windows through a type library instead of a
// `Declare` statement. Read beside the declares, never instead of them: a
// malformed table gives no imports and a note, never a failed load.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/image_reader.h"
#include "analysis/validation.h"

namespace brasq {

// One function imported from one DLL.
struct PeImport {
  std::string library;  // the DLL's name as stored in its import descriptor
  std::string function;  // as stored; "#N" for an import by ordinal
  std::optional<std::uint16_t> ordinal;  // set exactly for an import by ordinal

  friend bool operator==(const PeImport&, const PeImport&) = default;
};

struct PeImports {
  // In table order, every DLL's functions but those of the VB runtime
  // (MSVBVM60.DLL, MSVBVM50.DLL), which every VB image imports.
  std::vector<PeImport> imports;
  // Why the table was not read: an English sentence naming the structure and
  // the offset or count found. `imports` is empty when it is set.
  std::optional<std::string> note;
};

// Bounds of what is read; a table that passes one is malformed.
inline constexpr std::size_t kMaxImportDescriptors = 4096;
inline constexpr std::size_t kMaxImportedFunctions = 65'536;  // of all DLLs together
inline constexpr std::size_t kMaxImportNameBytes = 4096;

// Reads the import table of an accepted image. Only reads the file; never
// throws.
PeImports ReadPeImports(ImageReader& file, const ImageInfo& info);

// The VB runtime the import descriptors name, as stored ("MSVBVM60.DLL" or
// "MSVBVM50.DLL", in any case), or none. Never throws.
std::optional<std::string> ImportedRuntime(ImageReader& file, const ImageInfo& info);

}  // namespace brasq
