/*
 * Checks which imported functions the reader lists for an accepted image. Each test builds an
 * image with the fixture builder and may poke damage into its bytes. ImportsOf then runs Validate
 * and hands the validated result to ReadPeImports. Intact tables must give functions by name or
 * ordinal in table order, with the runtime's own left out. Damaged tables, or counts past their
 * bounds, must give an empty list and a note that names the fault. A last test checks that
 * ImportedRuntime gives the runtime's name with its case as stored.
 */
#include "analysis/pe_imports.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/analysis/in_memory.h"

namespace brasq {
namespace {

using fixtures::BuildVbImage;
using fixtures::ImportedFunction;
using fixtures::VbImage;
using fixtures::VbImageOptions;
using testing::MemoryImage;

// The import table of an image as the readers see it, once validation accepts it.
PeImports ImportsOf(const std::vector<std::uint8_t>& bytes) {
  MemoryImage file(bytes);
  const Validation validation = Validate(file);
  // Returning an empty result after ADD_FAILURE lets the caller's expectations go on and fail
  // against an empty list, instead of dereferencing a validation that holds a rejection.
  if (!validation) {
    ADD_FAILURE() << "not accepted: " << validation.Rejection().detail;
    return {};
  }
  return ReadPeImports(file, *validation);
}

PeImport ByName(std::string library, std::string function) { return {std::move(library), std::move(function), {}}; }
// An ordinal import is named "#" and its number, and carries the ordinal as well. For example,
// ByOrdinal("USER32.dll", 2000) gives {"USER32.dll", "#2000", 2000}, while ByName leaves the
// ordinal empty.
PeImport ByOrdinal(std::string library, std::uint16_t ordinal) {
  return {std::move(library), "#" + std::to_string(ordinal), ordinal};
}

// A program bound to user32 and kernel32 through a type library, its runtime among them.
VbImageOptions TypeLibraryProgram() {
  VbImageOptions options = fixtures::SampleProgramOptions();
  options.imports = {"USER32.dll", "MSVBVM60.DLL", "KERNEL32.dll", "ADVAPI32.dll"};
  // These entries line up with `imports` by index: three functions for USER32, two for the
  // runtime, one for KERNEL32 and none for ADVAPI32. An entry with an empty name and a number,
  // such as {"", 2000}, is imported by ordinal.
  options.importedFunctions = {
      {{"SendMessageA"}, {"", 2000}, {"GetWindowTextW"}},
      {{"__vbaStrCopy"}, {"", 100}},  // the runtime's own: left out
      {{"QueryPerformanceCounter"}},
      {},  // named for its loading alone
  };
  return options;
}

TEST(ReadPeImports, ListsEveryFunctionButTheRuntimesInTableOrder) {
  // The same table must read alike in both layouts, including the compact one where a section's
  // raw data sit below its RVA.
  for (const bool compact : {false, true}) {
    VbImageOptions options = TypeLibraryProgram();
    options.compactFileAlignment = compact;
    const PeImports read = ImportsOf(BuildVbImage(options).bytes);
    // The streamed *read.note is evaluated only when the expectation fails, that is only when a
    // note is present.
    EXPECT_FALSE(read.note) << *read.note;
    const std::vector<PeImport> expected = {
        ByName("USER32.dll", "SendMessageA"), ByOrdinal("USER32.dll", 2000), ByName("USER32.dll", "GetWindowTextW"),
        ByName("KERNEL32.dll", "QueryPerformanceCounter"),
    };
    EXPECT_EQ(read.imports, expected) << "compact=" << compact;
  }
}

TEST(ReadPeImports, AVb5RuntimeIsLeftOutToo) {
  VbImageOptions options;
  options.kind = fixtures::ImageKind::Library;  // a library is not asked for MSVBVM60.DLL
  options.imports = {"msvbvm50.dll", "OLE32.DLL"};
  options.importedFunctions = {{{"EVENT_SINK_AddRef"}}, {{"CoCreateGuid"}}};
  EXPECT_EQ(ImportsOf(BuildVbImage(options).bytes).imports,
            (std::vector<PeImport>{ByName("OLE32.DLL", "CoCreateGuid")}));
}

TEST(ReadPeImports, ATableOfNamesOnlyGivesNoImports) {
  const PeImports read = ImportsOf(BuildVbImage(fixtures::SampleProgramOptions()).bytes);
  EXPECT_TRUE(read.imports.empty());
  EXPECT_FALSE(read.note);
}

TEST(ReadPeImports, AMalformedTableGivesNoImportsAndANote) {
  // Each import descriptor takes 20 bytes, and its first dword is the lookup table's RVA, which is
  // mapped here to a file offset. Descriptor 0 is USER32 and descriptor 2 is KERNEL32 in
  // TypeLibraryProgram.
  const auto lookupOf = [](const VbImage& image, int descriptor) {
    return image.OffsetOfRva(image.PeekU32(image.importDescriptorsAt + 20 * descriptor));
  };
  const auto outside = [](const VbImage& image) { return static_cast<std::uint32_t>(image.bytes.size() + 0x1000); };
  struct Damage {
    const char* what;
    std::function<void(VbImage&)> damage;
    const char* note;  // a part of the note
  };
  // The note text is matched by substring, so each case pins only the part that names its fault.
  const Damage cases[] = {
      {"a library name past the end", [&](VbImage& i) { i.PokeU32(i.importDescriptorsAt + 20 * 2 + 12, outside(i)); },
       "import descriptor 2 names no library"},
      {"a lookup table past the end", [&](VbImage& i) { i.PokeU32(i.importDescriptorsAt + 20 * 2, outside(i)); },
       "the import lookup table of KERNEL32.dll runs out of the file"},
      {"a function name past the end", [&](VbImage& i) { i.PokeU32(lookupOf(i, 0) + 4 * 2, outside(i)); },
       "import 2 of USER32.dll has no name"},
      {"a function name without its zero", [&](VbImage& i) {
         // Its hint and name are the file's last 6 bytes: no zero follows.
         const auto end = static_cast<std::int64_t>(i.bytes.size());
         i.PokeBytes(end - 4, "Ends");
         // The RVA is the offset turned back through the section: end - 6 - sectionFileAt +
         // sectionRva. Entry 0 of KERNEL32's lookup table therefore points at the 2-byte hint that
         // comes just before "Ends".
         i.PokeU32(lookupOf(i, 2), static_cast<std::uint32_t>(end - 6 - i.sectionFileAt + i.sectionRva));
       },
       "import 0 of KERNEL32.dll has no name"},
      {"a lookup table running to the end of the file", [&](VbImage& i) {
         i.PokeU32(i.importDescriptorsAt + 20 * 2, static_cast<std::uint32_t>(i.bytes.size() - 4) - i.sectionFileAt + i.sectionRva);
         // The lookup table now starts at the file's last 4 bytes. Its one entry has the high bit
         // set, an ordinal import, and it is not zero, so no terminating entry can follow before
         // the file ends.
         i.PokeU32(static_cast<std::int64_t>(i.bytes.size()) - 4, 0x8000'0001);
       },
       "runs out of the file"},
  };
  for (const Damage& c : cases) {
    // Each case damages a fresh image, so damage from one case never carries into the next.
    VbImage image = BuildVbImage(TypeLibraryProgram());
    c.damage(image);
    const PeImports read = ImportsOf(image.bytes);
    // A damaged table gives nothing at all, not the functions read before the fault.
    EXPECT_TRUE(read.imports.empty()) << c.what;
    ASSERT_TRUE(read.note) << c.what;
    EXPECT_NE(read.note->find(c.note), std::string::npos) << c.what << ": " << *read.note;
  }
}

TEST(ReadPeImports, DescriptorsPastTheEndAreMalformed) {
  // A library: validation does not look for the runtime among its descriptors.
  VbImageOptions options = TypeLibraryProgram();
  options.kind = fixtures::ImageKind::Library;
  VbImage image = BuildVbImage(options);
  // Intact, the library lists SendMessageA, #2000, GetWindowTextW and QueryPerformanceCounter; the
  // runtime's two entries are dropped.
  EXPECT_EQ(ImportsOf(image.bytes).imports.size(), 4u);
  // peHeaderAt + 128 is the import directory's RVA in the 32-bit layout. Pointing it past the end
  // makes the very first descriptor unreadable.
  image.PokeU32(image.peHeaderAt + 128, static_cast<std::uint32_t>(image.bytes.size() + 0x1000));
  const PeImports read = ImportsOf(image.bytes);
  EXPECT_TRUE(read.imports.empty());
  ASSERT_TRUE(read.note);
  EXPECT_NE(read.note->find("import descriptor 0 at offset"), std::string::npos) << *read.note;
}

TEST(ReadPeImports, CountsPastTheirBoundsAreMalformed) {
  // A lookup table of one function repeated past the bound of all functions.
  VbImageOptions options = TypeLibraryProgram();
  // USER32 alone gets one entry more than the bound on all functions together.
  options.importedFunctions[0] = std::vector<ImportedFunction>(kMaxImportedFunctions + 1, {"", 7});
  PeImports read = ImportsOf(BuildVbImage(options).bytes);
  EXPECT_TRUE(read.imports.empty());
  ASSERT_TRUE(read.note);
  EXPECT_NE(read.note->find("more than 65536 functions"), std::string::npos) << *read.note;

  options.importedFunctions[0].resize(kMaxImportedFunctions);
  options.importedFunctions[2].clear();
  // USER32 now holds exactly the bound, the runtime's entries are dropped and KERNEL32 has none.
  // The total equals the bound and is still read, so the bound is inclusive.
  EXPECT_EQ(ImportsOf(BuildVbImage(options).bytes).imports.size(), kMaxImportedFunctions);

  // Descriptors past their bound.
  options = TypeLibraryProgram();
  options.importedFunctions.clear();
  options.imports.assign(kMaxImportDescriptors + 1, "X.DLL");
  // The runtime is put first because a program's descriptors are searched in order; validation
  // accepts the image before the reader meets the surplus.
  options.imports[0] = "MSVBVM60.DLL";
  read = ImportsOf(BuildVbImage(options).bytes);
  ASSERT_TRUE(read.note);
  EXPECT_NE(read.note->find("past 4096 descriptors"), std::string::npos) << *read.note;
}

TEST(ImportedRuntime, NamesTheRuntimeAsStored) {
  const std::pair<std::vector<std::string>, std::optional<std::string>> cases[] = {
      {{"KERNEL32.DLL", "MSVBVM60.DLL"}, "MSVBVM60.DLL"},
      {{"msvbvm50.dll"}, "msvbvm50.dll"},
      {{"KERNEL32.DLL"}, std::nullopt},
  };
  for (const auto& [imports, runtime] : cases) {
    VbImageOptions options;
    // A library is accepted without the runtime, which lets the case with no runtime reach
    // ImportedRuntime at all.
    options.kind = fixtures::ImageKind::Library;
    options.imports = imports;
    const VbImage image = BuildVbImage(options);
    MemoryImage file(image.bytes);
    const Validation validation = Validate(file);
    ASSERT_TRUE(validation);
    EXPECT_EQ(ImportedRuntime(file, *validation), runtime) << imports.front();
  }
}

}  // namespace
}  // namespace brasq
