#include "bench/bench_images.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "tests/fixtures/vb_image_builder.h"

namespace brasq::bench {
namespace {

using fixtures::VbImageOptions;

constexpr const char* kLibraries[] = {"kernel32", "user32", "gdi32.dll", "advapi32", "shell32", "winmm.dll", "ole32"};
constexpr std::size_t kLibraryCount = std::size(kLibraries);

// Varies what a real batch varies: the number and names of the declares, the
// file alignment, and where the runtime stands among the imports.
VbImageOptions BatchImageOptions(std::size_t index) {
  VbImageOptions options = fixtures::SampleProgramOptions();
  const std::size_t extra = index % 12;
  for (std::size_t k = 0; k < extra; ++k) {
    options.declares.push_back(
        {kLibraries[(index + k) % kLibraryCount], "Routine" + std::to_string(index) + "_" + std::to_string(k)});
  }
  options.compactFileAlignment = index % 4 == 0;
  if (index % 3 == 0) options.imports = {"OLE32.DLL", "KERNEL32.DLL", "MSVBVM60.DLL"};
  return options;
}

// A fixed seed: every run measures the same files.
VbImageOptions RealisticImageOptions(std::mt19937& random) {
  const auto uniform = [&random](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  VbImageOptions options;
  const int declares = 5 + static_cast<int>(random() % 60);
  for (int k = 0; k < declares; ++k) {
    options.declares.push_back({kLibraries[random() % kLibraryCount], "Declared" + std::to_string(random() % 100'000)});
  }
  if (random() % 5 == 0) options.kind = fixtures::ImageKind::Library;
  options.compactFileAlignment = random() % 2 == 0;

  // Sizes from 64 to 512 KiB, most near the small end; the names somewhere after
  // the first quarter of the code.
  const double size = 64 * 1024 + 448 * 1024 * std::pow(uniform(0, 1), 3);
  const double namesAt = uniform(24 * 1024, 0.9 * size);
  fixtures::Spread spread;
  spread.afterVBHeader = static_cast<std::uint32_t>(uniform(1024, 12 * 1024));
  spread.afterProjectInfo = static_cast<std::uint32_t>(uniform(0, 6 * 1024));
  spread.afterTable = static_cast<std::uint32_t>(uniform(0, 2 * 1024));
  const double used = 0x1000 + spread.afterVBHeader + spread.afterProjectInfo + spread.afterTable + 16 * declares;
  spread.afterRecords = static_cast<std::uint32_t>(std::max(0.0, namesAt - used));
  spread.afterNames = static_cast<std::uint32_t>(std::max(0.0, size - namesAt - 24.0 * declares));
  options.spread = spread;
  return options;
}

}  // namespace

PathText WriteSampleImage(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / "sample.exe";
  fixtures::BuildVbImage(fixtures::SampleProgramOptions()).WriteTo(path);
  return path.native();
}

PathText WriteManyDeclaresImage(const std::filesystem::path& folder) {
  VbImageOptions options;
  for (int i = 0; i < kManyDeclares; ++i) {
    options.declares.push_back({kLibraries[i % kLibraryCount], "DeclaredFunction" + std::to_string(i)});
  }
  const std::filesystem::path path = folder / "many-declares.exe";
  fixtures::BuildVbImage(options).WriteTo(path);
  return path.native();
}

PathText WriteNoDeclaresImage(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / "no-declares.exe";
  fixtures::BuildVbImage(VbImageOptions{}).WriteTo(path);
  return path.native();
}

std::vector<PathText> WriteBatchImages(const std::filesystem::path& folder) {
  std::vector<PathText> paths;
  paths.reserve(kBatchFiles);
  for (std::size_t i = 0; i < kBatchFiles; ++i) {
    const std::filesystem::path path = folder / ("program" + std::to_string(i) + ".exe");
    fixtures::BuildVbImage(BatchImageOptions(i)).WriteTo(path);
    paths.push_back(path.native());
  }
  return paths;
}

std::vector<PathText> WriteRealisticImages(const std::filesystem::path& folder) {
  std::mt19937 random(20261213);
  std::vector<PathText> paths;
  paths.reserve(kRealisticFiles);
  for (std::size_t i = 0; i < kRealisticFiles; ++i) {
    const std::filesystem::path path = folder / ("realistic" + std::to_string(i) + ".exe");
    fixtures::BuildVbImage(RealisticImageOptions(random)).WriteTo(path);
    paths.push_back(path.native());
  }
  return paths;
}

}  // namespace brasq::bench
