// Fuzzes what a load does with a file's bytes: validation, then the walk over a
// second opening of the same bytes. ImageReadError is the one failure a load
// expects and reports; anything else that escapes, a sanitizer report, a leak
// or a slow input is a fault.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/check_vb_image.h"
#include "analysis/declared_imports.h"
#include "analysis/image_file.h"
#include "analysis/image_read_error.h"

namespace {

brasq::ImageFile OpenInMemory(const std::uint8_t* data, std::size_t size) {
  return brasq::ImageFile(std::make_unique<brasq::MemoryByteSource>(std::vector<std::uint8_t>(data, data + size)));
}

// A listed name can never be longer than a string read may be (a library name
// may gain ".dll").
void CheckNameLengths(const brasq::APIEntries& list) {
  constexpr std::size_t kMaxShownLibrary = brasq::ImageFile::kMaxCStringBytes + 4;
  for (const brasq::APIEntry& entry : list) {
    if (entry.FuncName.size() > brasq::ImageFile::kMaxCStringBytes || entry.LibName.size() > kMaxShownLibrary) {
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    brasq::ImageFile validation = OpenInMemory(data, size);
    const auto info = brasq::CheckVBImage(validation);
    if (!info) return 0;
    validation.Close();

    brasq::ImageFile file = OpenInMemory(data, size);
    brasq::APIEntries list;
    if (brasq::ReadDeclaredImports(file, *info, list)) CheckNameLengths(list);
  } catch (const brasq::ImageReadError&) {
    // The load reports this as a file that cannot be opened.
  }
  return 0;
}
