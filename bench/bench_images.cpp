#include "bench/bench_images.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

#include "tests/fixtures/vb_image_builder.h"

namespace brasq::bench {
namespace {

using fixtures::VBImageOptions;

constexpr const char* kLibraries[] = {"kernel32", "user32", "gdi32.dll", "advapi32", "shell32", "winmm.dll", "ole32"};
constexpr std::size_t kLibraryCount = std::size(kLibraries);

// Varies what a real batch varies: the number and names of the declares, the
// file alignment, and where the runtime stands among the imports.
VBImageOptions BatchImageOptions(std::size_t index) {
  VBImageOptions options = fixtures::SampleProgramOptions();
  const std::size_t extra = index % 12;
  for (std::size_t k = 0; k < extra; ++k) {
    options.declares.push_back(
        {kLibraries[(index + k) % kLibraryCount], "Routine" + std::to_string(index) + "_" + std::to_string(k)});
  }
  options.compactFileAlignment = index % 4 == 0;
  if (index % 3 == 0) options.imports = {"OLE32.DLL", "KERNEL32.DLL", "MSVBVM60.DLL"};
  return options;
}

}  // namespace

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "brasq-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder in " + pattern);
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

PathText WriteManyDeclaresImage(const ScratchFolder& folder) {
  VBImageOptions options;
  for (int i = 0; i < kManyDeclares; ++i) {
    options.declares.push_back({kLibraries[i % kLibraryCount], "DeclaredFunction" + std::to_string(i)});
  }
  const std::filesystem::path path = folder.Path() / "many-declares.exe";
  fixtures::BuildVBImage(options).WriteTo(path);
  return path.native();
}

std::vector<PathText> WriteBatchImages(const ScratchFolder& folder) {
  std::vector<PathText> paths;
  paths.reserve(kBatchFiles);
  for (std::size_t i = 0; i < kBatchFiles; ++i) {
    const std::filesystem::path path = folder.Path() / ("program" + std::to_string(i) + ".exe");
    fixtures::BuildVBImage(BatchImageOptions(i)).WriteTo(path);
    paths.push_back(path.native());
  }
  return paths;
}

}  // namespace brasq::bench
