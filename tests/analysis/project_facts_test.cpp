/*
 * Checks the project facts read from the VB header and the structures it points to: strings,
 * runtime and build, language DLL, code kind, objects and components. Each case in kCases builds
 * the Client project on the sample program, may change options, then may damage bytes. It edits a
 * copy of ClientFacts to the expected result. Each fact is read on its own, so damage to one
 * leaves the others as expected, and the load's verdict stays Accepted. A random test changes
 * bytes from the VB header on and checks that the readers stay within their bounds. It also checks
 * that reading beyond the declares leaves the Loader's own result unchanged.
 */
#include "analysis/project_facts.h"

#include "analysis/pe_imports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "tests/analysis/in_memory.h"

namespace brasq {
namespace {

using fixtures::BuildVbImage;
using fixtures::StoredComponent;
using fixtures::StoredObject;
using fixtures::StoredProject;
using fixtures::VbImage;
using fixtures::VbImageOptions;
using testing::MemoryImage;

// Follows the same pattern as the import tests: a rejection is reported and an empty ProjectFacts
// is returned, so the test continues.
ProjectFacts FactsOf(const std::vector<std::uint8_t>& bytes) {
  MemoryImage file(bytes);
  const Validation validation = Validate(file);
  if (!validation) {
    ADD_FAILURE() << "not accepted: " << validation.Rejection().detail;
    return {};
  }
  return ReadProjectFacts(file, *validation);
}

// These are the type values the builder stores for each object, and ClientFacts expects them read
// back as the matching ObjectKind.
constexpr std::uint32_t kForm = 0x18083;
constexpr std::uint32_t kModule = 0x18001;
constexpr std::uint32_t kClass = 0x118003;
constexpr std::uint32_t kUserControl = 0x1DA003;

// The Winsock control's CLSID, {248DD896-BB45-11CF-9ABC-0080C7E7B78D}, as a GUID is stored.
constexpr std::array<std::uint8_t, 16> kWinsockGuid = {0x96, 0xD8, 0x8D, 0x24, 0x45, 0xBB, 0xCF, 0x11,
                                                       0x9A, 0xBC, 0x00, 0x80, 0xC7, 0xE7, 0xB7, 0x8D};

// A small remote-access client: a form with the Winsock control, a module, a class.
StoredProject Client() {
  StoredProject project;
  project.name = "Client";
  project.description = "A test project";
  project.exeName = "client";
  project.helpFile = "";
  project.subMain = true;
  project.objects = {{"frmMain", kForm, 12}, {"modNet", kModule, 3}, {"clsQueue", kClass, 0}};
  // Each component gives the reader a library and a class name, which ClientFacts expects joined
  // with a dot, as in "MSWinsockLib.Winsock". The stored GUID is expected in its braced text form.
  project.components = {{"MSWINSCK.OCX", "MSWinsockLib", "Winsock", kWinsockGuid},
                        {"COMCTL32.OCX", "ComctlLib", "ListView", {}}};
  return project;
}

// The facts the reader should give for Client() built on the sample program. Cases edit a copy of
// these, so each case states only what its change alters.
ProjectFacts ClientFacts() {
  ProjectFacts facts;
  facts.name = "Client";
  facts.description = "A test project";
  facts.exeName = "client";
  facts.helpFile = "";
  facts.runtime = "MSVBVM60.DLL";
  facts.runtimeBuild = 8964;
  facts.languageDll = "*";
  facts.code = CodeKind::PCode;
  facts.objects = {{"frmMain", ObjectKind::Form, 12}, {"modNet", ObjectKind::Module, 3},
                   {"clsQueue", ObjectKind::Class, 0}};
  facts.components = {{"MSWINSCK.OCX", "MSWinsockLib.Winsock", "{248DD896-BB45-11CF-9ABC-0080C7E7B78D}"},
                      {"COMCTL32.OCX", "ComctlLib.ListView", "{00000000-0000-0000-0000-000000000000}"}};
  facts.subMain = true;
  return facts;
}

struct FactsCase {
  const char* what;
  std::function<void(VbImageOptions&)> build;
  std::function<void(VbImage&)> damage;  // may be empty
  // Always called; the first case passes a function that changes nothing.
  std::function<void(ProjectFacts&)> expect;  // from ClientFacts()
};

std::int64_t End(const VbImage& image) { return static_cast<std::int64_t>(image.bytes.size()); }
// Some header fields hold virtual addresses, not offsets. This gives the address of a point 0x100
// bytes past the end, so such a field can point outside the file.
std::uint32_t VaPastTheEnd(const VbImage& image) { return image.VaOfOffset(End(image) + 0x100); }

const FactsCase kCases[] = {
    {"the client as built", {}, {}, [](ProjectFacts&) {}},
    {"a native-code library of VB5, starting in a form",
     [](VbImageOptions& o) {
       o.kind = fixtures::ImageKind::Library;
       o.imports = {"KERNEL32.DLL", "MSVBVM50.DLL"};
       // A library is not asked for MSVBVM60.DLL, so a VB5 runtime still validates, and the reader
       // reports it as stored.
       o.project->nativeCode = true;
       o.project->subMain = false;
       o.project->runtimeBuild = 4;
       o.project->languageDll = "VB6DE.DLL";
       o.project->objects = {{"ctlGrid", kUserControl, 40}};
       o.project->components.clear();
     },
     {},
     [](ProjectFacts& f) {
       f.runtime = "MSVBVM50.DLL";
       f.code = CodeKind::Native;
       f.subMain = false;
       f.runtimeBuild = 4;
       f.languageDll = "VB6DE.DLL";
       f.objects = {{"ctlGrid", ObjectKind::UserControl, 40}};
       // The component table is there but empty, which gives an empty vector, not nullopt.
       f.components = std::vector<ProjectComponent>{};
     }},
    {"no strings in the header", [](VbImageOptions& o) { o.project->name = o.project->description = std::nullopt; }, {},
     [](ProjectFacts& f) { f.name = f.description = std::nullopt; }},
    {"the project name's offset past the end",
     {},
     [](VbImage& i) { i.PokeU32(i.vbHeaderAt + 0x64, static_cast<std::uint32_t>(End(i) - i.vbHeaderAt + 10)); },
     [](ProjectFacts& f) { f.name = std::nullopt; }},
    {"a project name without its zero",
     {},
     [](VbImage& i) {
       i.PokeBytes(End(i) - 6, "Client");
       // "Client" now fills the file's last 6 bytes and the field points at it. No zero follows,
       // so the name is dropped rather than read to the end.
       i.PokeU32(i.vbHeaderAt + 0x64, static_cast<std::uint32_t>(End(i) - 6 - i.vbHeaderAt));
     },
     [](ProjectFacts& f) { f.name = std::nullopt; }},
    {"a language DLL without its zero", {}, [](VbImage& i) { i.PokeBytes(i.vbHeaderAt + 6, "ABCDEFGHIJKLMN"); },
     [](ProjectFacts& f) { f.languageDll = std::nullopt; }},
    {"the project information past the end", {}, [](VbImage& i) { i.PokeU32(i.vbHeaderAt + 0x30, VaPastTheEnd(i)); },
     [](ProjectFacts& f) {
       // Both the code kind and the object list come through the project information, so losing it
       // takes both. The header's strings and components stay.
       f.code = std::nullopt;
       f.objects = std::nullopt;
     }},
    {"the object table past the end", {}, [](VbImage& i) { i.PokeU32(i.projectInfoAt + 4, VaPastTheEnd(i)); },
     [](ProjectFacts& f) { f.objects = std::nullopt; }},
    {"the object array past the end", {}, [](VbImage& i) { i.PokeU32(i.objectTableAt + 0x30, VaPastTheEnd(i)); },
     [](ProjectFacts& f) { f.objects = std::nullopt; }},
    {"no objects", {}, [](VbImage& i) { i.PokeU16(i.objectTableAt + 0x2A, 0); },
     [](ProjectFacts& f) { f.objects = std::vector<ProjectObject>{}; }},
    {"65,535 (-1) objects", {}, [](VbImage& i) { i.PokeU16(i.objectTableAt + 0x2A, 0xFFFF); },
     [](ProjectFacts& f) { f.objects = std::nullopt; }},
    {"more objects than the array holds in the file", {},
     [](VbImage& i) { i.PokeU16(i.objectTableAt + 0x2A, static_cast<std::uint16_t>((End(i) - i.objectArrayAt) / 0x30 + 1)); },
     [](ProjectFacts& f) { f.objects = std::nullopt; }},
    {"an object's name past the end, its method count -1 and its flags unknown", {},
     [](VbImage& i) {
       // Entries are 0x30 bytes, so this damages the second object only. That entry becomes an
       // empty ProjectObject while the first and third are read as built.
       i.PokeU32(i.objectArrayAt + 0x30 + 0x18, VaPastTheEnd(i));
       i.PokeU32(i.objectArrayAt + 0x30 + 0x1C, 0xFFFF'FFFF);
       i.PokeU32(i.objectArrayAt + 0x30 + 0x28, 0x18003);
     },
     [](ProjectFacts& f) { (*f.objects)[1] = {}; }},
    {"the component table past the end", {}, [](VbImage& i) { i.PokeU32(i.vbHeaderAt + 0x50, VaPastTheEnd(i)); },
     [](ProjectFacts& f) { f.components = std::nullopt; }},
    {"65,535 (-1) components", {}, [](VbImage& i) { i.PokeU16(i.vbHeaderAt + 0x46, 0xFFFF); },
     [](ProjectFacts& f) { f.components = std::nullopt; }},
    {"no components", {}, [](VbImage& i) { i.PokeU16(i.vbHeaderAt + 0x46, 0); },
     [](ProjectFacts& f) { f.components = std::vector<ProjectComponent>{}; }},
    {"a component entry's length 0", {}, [](VbImage& i) { i.PokeU32(i.componentTableAt, 0); },
     [](ProjectFacts& f) { f.components = std::nullopt; }},
    {"a component entry's length -1", {}, [](VbImage& i) { i.PokeU32(i.componentTableAt, 0xFFFF'FFFF); },
     [](ProjectFacts& f) { f.components = std::nullopt; }},
    {"a second entry past the end", {},
     [](VbImage& i) { i.PokeU32(i.componentTableAt, static_cast<std::uint32_t>(End(i) - i.componentTableAt)); },
     [](ProjectFacts& f) { f.components = std::nullopt; }},
    {"a component's strings and GUID past the end, no GUID in the second", {},
     [](VbImage& i) {
       // These three fields of the first entry are pointed far past the file. The first entry
       // becomes empty, but the table itself is kept.
       for (const std::int64_t field : {0x1C, 0x28, 0x2C}) i.PokeU32(i.componentTableAt + field, 0x7FFF'0000);
       const std::int64_t second = i.componentTableAt + i.PeekU32(i.componentTableAt);
       // Only the second entry's GUID is lost; its file and names are still read.
       i.PokeU32(second + 0x20, 0xFFFF'FFFF);
     },
     [](ProjectFacts& f) {
       (*f.components)[0] = {};
       (*f.components)[1].clsid = std::nullopt;
     }},
    {"the VB header's strings all past the end", {},
     [](VbImage& i) {
       // Each of the four fields holds one of the header's four strings, and every one of them is
       // dropped.
       for (const std::int64_t field : {0x58, 0x5C, 0x60, 0x64}) i.PokeU32(i.vbHeaderAt + field, 0xFFFF'FFF0);
     },
     [](ProjectFacts& f) { f.name = f.description = f.exeName = f.helpFile = std::nullopt; }},
};

// Lets gtest name a case by its `what` instead of printing the std::function members.
void PrintTo(const FactsCase& c, std::ostream* os) { *os << c.what; }

class ProjectFactsCase : public ::testing::TestWithParam<FactsCase> {};

TEST_P(ProjectFactsCase, GivesTheFactsOrNoneForWhatIsDamaged) {
  const FactsCase& c = GetParam();
  VbImageOptions options = fixtures::SampleProgramOptions();
  options.project = Client();
  if (c.build) c.build(options);
  VbImage image = BuildVbImage(options);
  // Damage is applied after building, so the builder lays out a sound image and only the chosen
  // bytes change.
  if (c.damage) c.damage(image);
  ProjectFacts expected = ClientFacts();
  c.expect(expected);
  const ProjectFacts facts = FactsOf(image.bytes);
  EXPECT_EQ(facts.name, expected.name);
  EXPECT_EQ(facts.description, expected.description);
  EXPECT_EQ(facts.exeName, expected.exeName);
  EXPECT_EQ(facts.helpFile, expected.helpFile);
  EXPECT_EQ(facts.runtime, expected.runtime);
  EXPECT_EQ(facts.runtimeBuild, expected.runtimeBuild);
  EXPECT_EQ(facts.languageDll, expected.languageDll);
  EXPECT_EQ(facts.code, expected.code);
  EXPECT_EQ(facts.subMain, expected.subMain);
  // Presence is compared first and content only when both are present, so a failure shows whether
  // the list is missing or differs.
  EXPECT_EQ(facts.objects.has_value(), expected.objects.has_value());
  if (facts.objects && expected.objects) {
    EXPECT_EQ(*facts.objects, *expected.objects);
  }
  EXPECT_EQ(facts.components.has_value(), expected.components.has_value());
  if (facts.components && expected.components) {
    EXPECT_EQ(*facts.components, *expected.components);
  }
  // Every part read or not, the load itself is as before.
  EXPECT_EQ(testing::Analyze(image.bytes).verdict, testing::Verdict::Accepted);
}

INSTANTIATE_TEST_SUITE_P(ProjectFacts, ProjectFactsCase, ::testing::ValuesIn(kCases));

TEST(ReadProjectFacts, AnImageWithoutProjectStructuresGivesNoneOfThem) {
  const ProjectFacts facts = FactsOf(BuildVbImage(fixtures::SampleProgramOptions()).bytes);
  EXPECT_EQ(facts.runtime, "MSVBVM60.DLL");
  EXPECT_FALSE(facts.name);
  EXPECT_FALSE(facts.objects);
  // With no project structures, the components are an empty vector, not nullopt, while the name
  // and objects are missing.
  EXPECT_EQ(facts.components, std::vector<ProjectComponent>{});
  EXPECT_EQ(facts.code, CodeKind::PCode);
}

// Over random bytes laid on an accepted image's structures, the readers never
// fail and never read out of bounds (the sanitizers watch), and what they
// give stays within their bounds.
TEST(ReadProjectFacts, NeverFailsOnRandomStructures) {
  VbImageOptions options = fixtures::SampleProgramOptions();
  options.project = Client();
  options.imports = {"USER32.DLL", "MSVBVM60.DLL"};
  options.importedFunctions = {{{"SendMessageA"}, {"", 9}}};
  const VbImage built = BuildVbImage(options);
  // A fixed seed makes a failing round reproducible from the round number in the message.
  std::mt19937 random(20261214);
  Loader plain;
  Loader beyond;
  // Only `beyond` reads the imports and the project, so comparing it with `plain` isolates the
  // effect of that extra reading.
  beyond.ReadImports(true);
  beyond.ReadProject(true);
  // Changes fall only from the VB header onward, so the headers before it stay as built.
  const std::int64_t from = built.vbHeaderAt;
  const auto size = static_cast<std::int64_t>(built.bytes.size());
  for (int round = 0; round < 2000; ++round) {
    VbImage image = built;
    const int changes = 1 + static_cast<int>(random() % 64);
    for (int k = 0; k < changes; ++k) {
      const std::int64_t at = from + static_cast<std::int64_t>(random() % static_cast<std::uint32_t>(size - from));
      image.PokeU8(at, static_cast<std::uint8_t>(random()));
    }
    // Every fourth round also cuts the file at a random point from the header on.
    if (round % 4 == 0) image.Truncate(static_cast<std::size_t>(from + random() % static_cast<std::uint32_t>(size - from)));
    // Reading beyond the declares changes nothing of the load itself.
    const LoadResult without = plain.Load(image.bytes);
    const LoadResult with = beyond.Load(image.bytes);
    ASSERT_EQ(with.status, without.status) << round;
    ASSERT_TRUE(std::equal(with.declares.begin(), with.declares.end(), without.declares.begin(), without.declares.end()))
        << round;
    // `beyond` holds a project exactly when its load succeeded.
    ASSERT_EQ(beyond.Project().has_value(), with.IsLoaded()) << round;
    MemoryImage file(image.bytes);
    std::optional<Validation> validation;
    try {
      validation.emplace(Validate(file));
    } catch (const ImageReadError&) {
      continue;
    }
    if (!*validation) continue;
    const ProjectFacts facts = ReadProjectFacts(file, **validation);
    ASSERT_LE(facts.objects.value_or(std::vector<ProjectObject>{}).size(), kMaxObjects);
    ASSERT_LE(facts.components.value_or(std::vector<ProjectComponent>{}).size(), kMaxComponents);
    ASSERT_LE(facts.name.value_or("").size(), kMaxProjectText);
    const PeImports imports = ReadPeImports(file, **validation);
    ASSERT_LE(imports.imports.size(), kMaxImportedFunctions);
    // A note means the import list is empty; the reader never gives part of a list with a note.
    ASSERT_TRUE(!imports.note || imports.imports.empty());
  }
}

}  // namespace
}  // namespace brasq
