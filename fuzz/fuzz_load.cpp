// Fuzzes the load as the programs take it, over bytes in memory: one loader
// lives for the whole run, so its reader and name storage are reused from one
// input to the next as in a batch. Every result must carry a reason unless
// loaded; a crash, a sanitizer report, a leak or a slow input is a fault.
// The loader also reads what each image that loads says beyond its declares
// (the PE import table, the project's facts), which must never fail the load
// and keep within their bounds.
#include <cstddef>
#include <cstdint>
#include <span>

#include "analysis/image_reader.h"
#include "analysis/loader.h"

namespace {

// A listed name can never be longer than a string read may be (a library name
// may gain ".dll"), and its view lies in live storage (reading its last byte
// lets the sanitizer check that).
void CheckNames(std::span<const brasq::Declare> declares) {
  constexpr std::size_t kMaxShownLibrary = brasq::ImageReader::kMaxCStringBytes + 4;
  volatile unsigned sum = 0;
  for (const brasq::Declare& declare : declares) {
    if (declare.function.size() > brasq::ImageReader::kMaxCStringBytes || declare.library.size() > kMaxShownLibrary) {
      __builtin_trap();
    }
    if (!declare.function.empty()) sum = sum + static_cast<unsigned char>(declare.function.back());
    if (!declare.library.empty()) sum = sum + static_cast<unsigned char>(declare.library.back());
  }
}

// What the image says beyond its declares stays within its bounds.
void CheckBeyondTheDeclares(const brasq::Loader& loader) {
  if (!loader.Imports() || !loader.Project()) __builtin_trap();
  const brasq::PeImports& imports = *loader.Imports();
  if (imports.imports.size() > brasq::kMaxImportedFunctions || (imports.note && !imports.imports.empty())) {
    __builtin_trap();
  }
  const brasq::ProjectFacts& facts = *loader.Project();
  if ((facts.objects && facts.objects->size() > brasq::kMaxObjects) ||
      (facts.components && facts.components->size() > brasq::kMaxComponents)) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static brasq::Loader loader;
  loader.ReadImports(true);
  loader.ReadProject(true);
  const brasq::LoadResult result = loader.Load(std::span(data, size));
  if (result.IsLoaded()) {
    if (result.reason) __builtin_trap();
    CheckNames(result.declares);
    CheckBeyondTheDeclares(loader);
  } else if (!result.reason || result.reason->detail.empty() || !result.declares.empty() || loader.Project()) {
    __builtin_trap();
  }
  return 0;
}
