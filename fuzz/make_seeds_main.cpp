// Writes the fuzzer's seed corpus: small images made by the fixture builder,
// one for each shape of file that validation and the walk tell apart. Every
// seed stays within the fuzzer's 8 KiB input bound, so none is cut short.
//   brasq-fuzz-seeds OUT-FOLDER
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "tests/fixtures/vb_image_builder.h"

namespace {

using namespace brasq::fixtures;

// One seed file: shape edits the sample options before the build, damage edits the built image,
// and name becomes the file name with ".exe" added.
struct Seed {
  const char* name;
  std::function<void(VBImageOptions&)> shape;
  // Applied to the built image, for shapes the builder does not make whole.
  std::function<void(VBImage&)> damage = [](VBImage&) {};
};

std::vector<StoredDeclare> ManyDeclares(int count) {
  std::vector<StoredDeclare> declares;
  // Library names cycle through five values, lib0 to lib4, so many declares share a few libraries
  // while every function name is distinct.
  for (int i = 0; i < count; ++i) declares.push_back({"lib" + std::to_string(i % 5), "Function" + std::to_string(i)});
  return declares;
}

// Each entry changes one thing from the sample program. The cases include the image kind, file
// alignment, import lists with and without the expected runtime, odd or missing names, bytes above
// 0x7F, external counts of zero, negative and past the table, extra sections, high image bases,
// and images cut inside or just after the section table.
const std::vector<Seed> kSeeds = {
    {"program", [](VBImageOptions&) {}},
    {"library", [](VBImageOptions& o) { o.kind = ImageKind::Library; }},
    {"program-compact-alignment", [](VBImageOptions& o) { o.compactFileAlignment = true; }},
    {"library-compact-alignment",
     [](VBImageOptions& o) {
       o.kind = ImageKind::Library;
       o.compactFileAlignment = true;
     }},
    {"runtime-among-imports", [](VBImageOptions& o) { o.imports = {"OLE32.DLL", "WINMM.DLL", "KERNEL32.DLL", "MSVBVM60.DLL"}; }},
    {"runtime-missing", [](VBImageOptions& o) { o.imports = {"KERNEL32.DLL", "MSVBVM50.DLL"}; }},
    {"odd-entry-types",
     [](VBImageOptions& o) {
       // The entries mix a third value on some declares, a missing function name, empty names, a
       // library name ending in a dot, and one already ending in ".dll".
       o.declares = {{"user32", "MessageBoxA", 6}, {"kernel32", "Sleep", 21},    {"gdi32", "BitBlt", 0},
                     {"shell32", std::nullopt},       {"", ""},                    {"lib.", "EndsInDot"},
                     {"Version.dll", "GetFileVersionInfoA"}};
     }},
    {"library-name-zero", [](VBImageOptions& o) { o.declares = {{"kernel32", "Sleep"}, {std::nullopt, "NoLibrary"}}; }},
    {"high-byte-names", [](VBImageOptions& o) { o.declares = {{"\xB0\xA1lib", "\x80\x81\x9D\xFF"}, {"dir.x\\lib", "\xE4\xB8\xAD"}}; }},
    {"count-zero", [](VBImageOptions& o) { o.externalCount = 0; }},
    {"count-negative", [](VBImageOptions& o) { o.externalCount = -32'767; }},
    {"count-beyond-table", [](VBImageOptions& o) { o.externalCount = 32'768; }},
    {"sixteen-sections", [](VBImageOptions& o) { o.extraSections = 15; }},
    {"long-names",
     [](VBImageOptions& o) {
       o.compactFileAlignment = true;
       // The first declare has names of 2,500 and 3,000 bytes, and a short, ordinary declare
       // follows it.
       o.declares = {{std::string(2500, 'L'), std::string(3000, 'F')}, {"kernel32", "Sleep"}};
     }},
    {"many-declares",
     [](VBImageOptions& o) {
       o.compactFileAlignment = true;
       // 150 declares over five libraries, from ManyDeclares.
       o.declares = ManyDeclares(150);
     }},
    {"library-no-unload-export",
     [](VBImageOptions& o) {
       o.kind = ImageKind::Library;
       // A library whose export list is set explicitly to these two names.
       o.exports = {"DllGetClassObject", "DllRegisterServer"};
     }},
    {"image-base-high", [](VBImageOptions& o) { o.imageBase = 0x7FFF0000; }},
    {"image-base-above-2gib", [](VBImageOptions& o) { o.imageBase = 0x80000000; }},
    {"cut-in-section-table", [](VBImageOptions&) {},
     [](VBImage& image) { image.Truncate(static_cast<std::size_t>(image.sectionTableAt + 4)); }},
    {"cut-after-section-table", [](VBImageOptions&) {},
     [](VBImage& image) { image.Truncate(static_cast<std::size_t>(image.sectionTableAt + 40)); }},
};

}  // namespace

int main(int argc, char** argv) {
  // Any argument count other than exactly one folder prints the usage and exits with status 2.
  if (argc != 2) {
    std::cerr << "usage: brasq-fuzz-seeds OUT-FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // Creates the folder and any missing parents, and does nothing when they already exist.
  std::filesystem::create_directories(folder);
  for (const Seed& seed : kSeeds) {
    // Each seed starts from fresh sample options, so no shape carries over into the next seed.
    VBImageOptions options = SampleProgramOptions();
    seed.shape(options);
    VBImage image = BuildVBImage(options);
    // Damage runs after the build, on the finished image, so a seed can be cut or altered in ways
    // the builder's options cannot express.
    seed.damage(image);
    image.WriteTo(folder / (std::string(seed.name) + ".exe"));
  }
  std::cout << kSeeds.size() << " seeds in " << folder.string() << "\n";
  return 0;
}
