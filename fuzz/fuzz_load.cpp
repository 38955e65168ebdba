// Fuzzes the load road as the programs take it: each input is written to a
// scratch file and loaded through one analysis state that lives for the whole
// run, so its reader is reused from one input to the next as in a batch. Every
// outcome must carry a reason unless loaded; a crash, a sanitizer report, a leak
// or a slow input is a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "analysis/api_list.h"
#include "analysis/image_file.h"

namespace {

const std::filesystem::path& ScratchFile() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("brasq-fuzz-" + std::to_string(::getpid()) + ".exe");
  return path;
}

void WriteScratch(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(ScratchFile().c_str(), "wb");
  if (!file) __builtin_trap();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) __builtin_trap();
  std::fclose(file);
}

// A listed name can never be longer than a string read may be (a library name
// may gain ".dll"), and its bytes match its characters one for one.
void CheckNames(const brasq::APIEntries& list) {
  constexpr std::size_t kMaxShownLibrary = brasq::ImageFile::kMaxCStringBytes + 4;
  for (const brasq::APIEntry& entry : list) {
    if (entry.FuncName.size() > brasq::ImageFile::kMaxCStringBytes || entry.LibName.size() > kMaxShownLibrary) {
      __builtin_trap();
    }
    if (entry.FuncName.Bytes().size() != entry.FuncName.size() || entry.LibName.Bytes().size() != entry.LibName.size()) {
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static brasq::AnalysisState state;
  WriteScratch(data, size);
  const brasq::LoadOutcome outcome = state.LoadAPIList(ScratchFile().native());
  if (outcome.IsLoaded()) {
    if (outcome.reason) __builtin_trap();
    CheckNames(state.APIList());
  } else if (!outcome.reason || outcome.reason->detail.empty()) {
    __builtin_trap();
  }
  std::filesystem::remove(ScratchFile());
  return 0;
}
