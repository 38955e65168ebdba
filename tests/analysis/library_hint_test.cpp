// A library that fails to load says so when its import table names no
// MSVBVM60.DLL, and is rejected: an ordinary DLL would otherwise read as a
// damaged VB6 library.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "analysis/loader.h"
#include "tests/fixtures/vb_image_builder.h"

namespace brasq {
namespace {

using fixtures::BuildVbImage;
using fixtures::ImageKind;
using fixtures::VbImage;
using fixtures::VbImageOptions;

constexpr std::string_view kHint =
    "; the image does not import MSVBVM60.DLL, so it is probably not a Visual Basic 6 library";

struct HintCase {
  const char* name;
  std::function<void(VbImageOptions&)> configure;
  std::function<void(VbImage&)> damage;
  ReasonCode code;
  bool hinted;
};

void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }

std::function<void(VbImageOptions&)> LibraryImporting(std::vector<std::string> imports) {
  return [imports](VbImageOptions& o) {
    o.kind = ImageKind::Library;
    o.imports = imports;
  };
}

std::vector<std::string> ManyImports(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("L" + std::to_string(i) + ".DLL");
  return names;
}

// The code of the first export no longer holds a VB header's address, as in
// any DLL not made by VB6: the walk fails there.
void ForeignCode(VbImage& image) { image.PokeU32(image.exportedCodeAt + 2, 0x10); }

void NoExportNames(VbImage& image) { image.PokeU32(image.exportDirectoryAt + 24, 0); }

const HintCase kHintCases[] = {
    {"dll_failing_its_walk", LibraryImporting({"KERNEL32.DLL", "USER32.DLL"}), ForeignCode, ReasonCode::InvalidOffset,
     true},
    {"dll_failing_validation", LibraryImporting({"KERNEL32.DLL"}), NoExportNames,
     ReasonCode::ExportCountOutOfRange, true},
    {"dll_without_an_import_table", LibraryImporting({"KERNEL32.DLL"}),
     [](VbImage& i) {
       ForeignCode(i);
       i.PokeU32(i.peHeaderAt + 128, 0);
     },
     ReasonCode::InvalidOffset, true},
    {"dll_whose_walk_meets_a_long_name",
     [](VbImageOptions& o) {
       LibraryImporting({"KERNEL32.DLL"})(o);
       o.declares = {{"lib", std::string(32'767, 'n')}};
     },
     nullptr, ReasonCode::NameTooLong, true},
    {"table_read_to_its_end_within_the_bound", LibraryImporting(ManyImports(4095)), ForeignCode,
     ReasonCode::InvalidOffset, true},

    // No hint: the runtime is imported, the table cannot be read to its end, or
    // the image is a program.
    {"vb_library", LibraryImporting({"MSVBVM60.DLL"}), NoExportNames, ReasonCode::ExportCountOutOfRange, false},
    {"runtime_after_other_imports", LibraryImporting({"KERNEL32.DLL", "OLE32.DLL", "MSVBVM60.DLL"}), ForeignCode,
     ReasonCode::InvalidOffset, false},
    {"import_name_outside_the_file", LibraryImporting({"KERNEL32.DLL"}),
     [](VbImage& i) {
       ForeignCode(i);
       i.PokeU32(i.importDescriptorsAt + 12, 0x80000000);
     },
     ReasonCode::InvalidOffset, false},
    {"table_longer_than_is_read", LibraryImporting(ManyImports(4096)), ForeignCode, ReasonCode::InvalidOffset,
     false},
    {"program_without_the_runtime", [](VbImageOptions& o) { o.imports = {"KERNEL32.DLL"}; },
     [](VbImage& i) { i.PokeU32(i.entryStubAt + 1, 0x10); }, ReasonCode::InvalidOffset, false},
};

class LibraryHint : public ::testing::TestWithParam<HintCase> {};

TEST_P(LibraryHint, EndsTheReasonExactlyWhenTheRuntimeIsNotImported) {
  const HintCase& c = GetParam();
  VbImageOptions options = fixtures::SampleProgramOptions();
  c.configure(options);
  VbImage image = BuildVbImage(options);
  if (c.damage) c.damage(image);
  Loader loader;
  const LoadResult result = loader.Load(image.bytes);
  ASSERT_TRUE(result.reason);
  // Rejected as no VB6 image exactly when hinted; a library that may be VB6's
  // and fails is damaged.
  EXPECT_EQ(result.status, c.hinted ? LoadStatus::Rejected : LoadStatus::Error);
  EXPECT_EQ(ReasonCodeName(result.reason->code), ReasonCodeName(c.code));
  const std::string& detail = result.reason->detail;
  EXPECT_EQ(detail.ends_with(kHint), c.hinted) << detail;
  EXPECT_EQ(detail.find(kHint), detail.rfind(kHint)) << "added twice: " << detail;
}

INSTANTIATE_TEST_SUITE_P(Loader, LibraryHint, ::testing::ValuesIn(kHintCases),
                         [](const ::testing::TestParamInfo<HintCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brasq
