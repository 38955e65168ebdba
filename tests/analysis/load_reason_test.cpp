// Every way a load can end other than loaded gives its own stable code and a
// sentence naming the rule and what was found.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "analysis/loader.h"
#include "tests/fixtures/fixture_folder.h"
#include "tests/analysis/in_memory.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace brasq {
namespace {

namespace fs = std::filesystem;
using fixtures::BuildVbImage;
using fixtures::ImageKind;
using fixtures::VbImage;
using fixtures::VbImageOptions;

using fixtures::FixtureFolder;

// Builds the fixture's sample program, letting configure change its options first; a null
// configure leaves the sample unchanged.
VbImage Sample(const std::function<void(VbImageOptions&)>& configure = nullptr) {
  VbImageOptions options = fixtures::SampleProgramOptions();
  if (configure) configure(options);
  return BuildVbImage(options);
}

constexpr LoadStatus kRejected = LoadStatus::Rejected;
constexpr LoadStatus kError = LoadStatus::Error;

// One row of the table: a file that provokes exactly one reason code, the status that code must
// come with, and a fragment of its detail.
struct Case {
  const char* name;
  ReasonCode code;
  LoadStatus status;  // as the reason table lists it: rejected or error
  // Makes the file to load in the scratch folder and returns its path.
  std::function<PathText(const FixtureFolder&)> make;
  const char* detailHolds;  // a part of the sentence that names what was found
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Builds the sample with configure applied, then patches its bytes and writes them as damaged.exe.
// Both functions are captured by value, so the maker outlives the expression in kCases that built
// it.
std::function<PathText(const FixtureFolder&)> Damaged(const std::function<void(VbImage&)>& damage,
                                                    const std::function<void(VbImageOptions&)>& configure = nullptr) {
  return [=](const FixtureFolder& dir) {
    VbImage image = Sample(configure);
    if (damage) damage(image);
    return dir.WriteBytes("damaged.exe", image.bytes);
  };
}

void Library(VbImageOptions& o) { o.kind = ImageKind::Library; }

// Each row changes one thing in an otherwise valid sample, at offsets the builder reports, so only
// the rule under test can fail. Details give found bytes in hex: "hello" starts 68 65.
const Case kCases[] = {
    {"no_mz", ReasonCode::NoMz, kRejected,
     [](const FixtureFolder& d) { return d.WriteBytes("notes.txt", {'h', 'e', 'l', 'l', 'o'}); },
     "found 68 65"},
    // A file too short for a signature is said to be so, never given bytes it does not have.
    {"no_mz_empty", ReasonCode::NoMz, kRejected, [](const FixtureFolder& d) { return d.WriteBytes("empty.exe", {}); },
     "(the file has 0 bytes)"},
    {"no_mz_one_byte", ReasonCode::NoMz, kRejected,
     [](const FixtureFolder& d) { return d.WriteBytes("m.exe", {'M'}); }, "(the file has 1 byte, found only 4D)"},
    {"no_pe_signature_past_the_end", ReasonCode::NoPeSignature, kRejected,
     Damaged([](VbImage& i) { i.Truncate(static_cast<std::size_t>(i.peHeaderAt + 1)); }), ", found only 50)"},
    {"lfanew_out_of_range", ReasonCode::LfanewOutOfRange, kRejected,
     Damaged([](VbImage& i) { i.PokeU32(60, 4097); }), "4097"},
    {"no_pe_signature", ReasonCode::NoPeSignature, kRejected,
     Damaged([](VbImage& i) { i.PokeBytes(i.peHeaderAt, std::string_view("PE\0\1", 4)); }), "50 45 00 01"},
    {"not_32_bit", ReasonCode::NotThirtyTwoBit, kRejected,
     Damaged(nullptr, [](VbImageOptions& o) { o.optionalHeaderMagic = 0x20B; }),
     "a 64-bit (PE32+) image: Visual Basic 6 builds only 32-bit images"},
    {"entry_not_push_call", ReasonCode::EntryNotPushCall, kRejected,
     Damaged([](VbImage& i) { i.PokeU8(i.entryStubAt, 0x90); }),
     "found 90 "},
    {"entry_not_push_call_packed", ReasonCode::EntryNotPushCall, kRejected,
     Damaged([](VbImage& i) {
       // A different first byte at the entry, together with a section named UPX1, must make the
       // reason add its guess that the image is packed.
       i.PokeU8(i.entryStubAt, 0x60);
       i.PokeBytes(i.sectionTableAt, std::string_view("UPX1\0\0\0\0", 8));
     }),
     "packed with UPX?"},
    {"no_vb5_signature", ReasonCode::NoVb5Signature, kRejected,
     Damaged([](VbImage& i) { i.PokeBytes(i.vbHeaderAt, "vb5!"); }),
     "76 62 35 21"},
    {"runtime_not_imported", ReasonCode::RuntimeNotImported, kRejected,
     Damaged(nullptr, [](VbImageOptions& o) { o.imports = {"KERNEL32.DLL"}; }), "MSVBVM60.DLL"},
    {"vb5_runtime_imported", ReasonCode::RuntimeNotImported, kRejected,
     Damaged(nullptr, [](VbImageOptions& o) { o.imports = {"OLE32.DLL", "MSVBVM50.DLL"}; }), "imports MSVBVM50.DLL"},
    {"invalid_path", ReasonCode::InvalidPath, kError, [](const FixtureFolder&) { return PathText(); }, "path"},
    {"path_too_long", ReasonCode::PathTooLong, kError,
     [](const FixtureFolder& d) {
       // A single path component of 70,000 characters, which the loader must report as too long
       // rather than try to open.
       return (d.Path() / std::string(70'000, 'a')).native();
     },
     "longer"},
    {"not_found", ReasonCode::NotFound, kError, [](const FixtureFolder& d) { return (d.Path() / "missing.exe").native(); },
     "no such file"},
    {"folder", ReasonCode::NotRegularFile, kError,
     [](const FixtureFolder& d) { return d.Path().native(); }, "not a regular file"},
#ifndef _WIN32
    // Neither may block or be read: a pipe with no writer, and a device that never ends.
    {"fifo", ReasonCode::NotRegularFile, kError,
     [](const FixtureFolder& d) {
       // A FIFO with no writer would block an ordinary opening for reading, so it must be refused
       // by type before any read.
       const fs::path fifo = d.Path() / "pipe.exe";
       ::mkfifo(fifo.c_str(), 0600);
       return fifo.native();
     },
     "not a regular file"},
    {"device", ReasonCode::NotRegularFile, kError, [](const FixtureFolder&) { return PathText("/dev/zero"); },
     "not a regular file"},
    {"cannot_open", ReasonCode::CannotOpen, kError,
     [](const FixtureFolder& d) {
       // A symbolic link that points to itself cannot be resolved, so the opening fails with a
       // system error that maps to CannotOpen.
       const fs::path loop = d.Path() / "loop.exe";
       fs::create_symlink(loop, loop);
       return loop.native();
     },
     "system error"},
#endif
    {"too_many_sections", ReasonCode::TooManySections, kError,
     Damaged(nullptr, [](VbImageOptions& o) { o.extraSections = 16; }), "17 sections"},
    {"section_table_cut_off", ReasonCode::SectionTableCutOff, kError,
     Damaged([](VbImage& i) { i.Truncate(static_cast<std::size_t>(i.sectionTableAt + 40 + 7)); },
             [](VbImageOptions& o) { o.extraSections = 1; }),
     "section 1"},
    {"export_count_out_of_range", ReasonCode::ExportCountOutOfRange, kError,
     Damaged([](VbImage& i) { i.PokeU32(i.exportDirectoryAt + 24, 0); }, Library), "0 names"},
    {"unload_export_outside_functions", ReasonCode::UnloadExportOutsideFunctions, kError,
     Damaged([](VbImage& i) { i.PokeU32(i.exportDirectoryAt + 20, 2); },
             [](VbImageOptions& o) {
               // DllCanUnloadNow is the third export, name index 2, which is the index the
               // expected detail cites.
               o.kind = ImageKind::Library;
               o.exports = {"A", "B", "DllCanUnloadNow"};
             }),
     "export name 2"},
    {"invalid_offset", ReasonCode::InvalidOffset, kError,
     Damaged([](VbImage& i) { i.PokeU32(i.entryStubAt + 1, 0x1000); }),
     "the VB header: offset -"},
    {"name_too_long", ReasonCode::NameTooLong, kError,
     Damaged(nullptr, [](VbImageOptions& o) { o.declares = {{"lib", std::string(32'767, 'n')}}; }),
     "function name at offset"},
    {"external_count_out_of_range", ReasonCode::ExternalCountOutOfRange, kError,
     Damaged(nullptr, [](VbImageOptions& o) { o.externalCount = 40'000; }), "40000"},
    {"table_cut_off", ReasonCode::TableCutOff, kError,
     Damaged([](VbImage& i) {
       // Points the table eight bytes before the file's end and gives it two entries, so the
       // detail names entry 1 of 2 as cut off.
       i.PokeU32(i.projectInfoAt + 0x234, i.VaOfOffset(static_cast<std::int64_t>(i.bytes.size()) - 8));
       i.PokeU32(i.projectInfoAt + 0x238, 2);
     }),
     "entry 1 of 2"},
};

class LoadReasonCase : public ::testing::TestWithParam<Case> {};

// Loads the path the row makes and checks the code by its name, the status the table gives for it,
// and that the detail holds the row's fragment.
TEST_P(LoadReasonCase, GivesItsCodeAndSaysWhatWasFound) {
  const Case& c = GetParam();
  const FixtureFolder dir("brasq-reason");
  Loader loader;
  const LoadResult outcome = loader.Load(c.make(dir));
  ASSERT_TRUE(outcome.reason);
  EXPECT_EQ(ReasonCodeName(outcome.reason->code), ReasonCodeName(c.code));
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_NE(outcome.reason->detail.find(c.detailHolds), std::string::npos) << outcome.reason->detail;
}

// A file's bytes loaded from memory give the very value the file gives.
TEST_P(LoadReasonCase, TheSameBytesInMemoryGiveTheSameResult) {
  const FixtureFolder dir("brasq-reason");
  const PathText path = GetParam().make(dir);
  std::error_code error;
  // Rows about the path itself (missing, a folder, a FIFO, a device, a loop) have no regular file
  // whose bytes could be read.
  if (!fs::is_regular_file(path, error)) GTEST_SKIP() << "no bytes to load: the case is about the path";
  std::ifstream in(fs::path(path), std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  Loader fromFile, fromMemory;
  // Two loaders, so neither load can reuse state from the other.
  const LoadResult file = fromFile.Load(path);
  const LoadResult memory = fromMemory.Load(bytes);
  EXPECT_EQ(file.status, memory.status);
  ASSERT_TRUE(file.reason && memory.reason);
  EXPECT_EQ(file.reason->code, memory.reason->code);
  // Equal details show the sentence comes from the bytes alone: neither the path nor the way the
  // bytes arrived changes it.
  EXPECT_EQ(file.reason->detail, memory.reason->detail);
}

INSTANTIATE_TEST_SUITE_P(LoadReason, LoadReasonCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(LoadReason, CodesHaveDistinctNamesAndTheFirstSevenReject) {
  std::set<std::string_view> names;
  // Walks every value from 0 to kLastReasonCode, so codes must be numbered without gaps. A value
  // is a rejection exactly when it is no greater than RuntimeNotImported, the seventh code.
  for (int code = 0; code <= static_cast<int>(kLastReasonCode); ++code) {
    const auto reason = static_cast<ReasonCode>(code);
    EXPECT_TRUE(names.insert(ReasonCodeName(reason)).second) << ReasonCodeName(reason);
    EXPECT_EQ(IsRejection(reason), code <= static_cast<int>(ReasonCode::RuntimeNotImported)) << code;
  }
}

#ifdef BRASQ_RECORD_SCHEMA
// The jsonl record's schema lists each code under its outcome, so that records
// carrying any of them validate, and a reader of the schema learns of each.
TEST(LoadReason, TheRecordSchemaListsEachCodeUnderItsOutcome) {
  std::ifstream in(BRASQ_RECORD_SCHEMA, std::ios::binary);
  const std::string schema((std::istreambuf_iterator<char>(in)), {});
  const std::size_t rejections = schema.find("\"rejectionCode\": {");
  const std::size_t errors = schema.find("\"errorCode\": {");
  ASSERT_NE(rejections, std::string::npos);
  ASSERT_NE(errors, std::string::npos);
  // Each code is searched for from the start of the rejections' object, so its place before or
  // after the errors' object says which list holds it.
  ASSERT_LT(rejections, errors) << "the rejections' list comes first";
  for (int code = 0; code <= static_cast<int>(kLastReasonCode); ++code) {
    const auto reason = static_cast<ReasonCode>(code);
    const std::string quoted = "\"" + std::string(ReasonCodeName(reason)) + "\"";
    // npos is the largest size_t, so a missing rejection fails the EXPECT_LT check; a missing
    // error would pass the EXPECT_GT check, which is why it is also compared with npos.
    const std::size_t at = schema.find(quoted, rejections);
    if (IsRejection(reason)) {
      EXPECT_LT(at, errors) << quoted << " is not among the rejections";
    } else {
      EXPECT_GT(at, errors) << quoted << " is not among the errors";
      EXPECT_NE(at, std::string::npos) << quoted << " is not among the errors";
    }
  }
}
#endif

// Failures the system gives that a test cannot provoke on every machine (a
// permission refused while the tests run as root, a read that fails).
TEST(LoadReason, SystemRefusalsMapToTheirCodes) {
  // Each kind of failed opening maps to one code; any kind not listed explicitly, Other, maps to
  // CannotOpen.
  const std::pair<OpenError, ReasonCode> cases[] = {
      {OpenError::InvalidPath, ReasonCode::InvalidPath},       {OpenError::PathTooLong, ReasonCode::PathTooLong},
      {OpenError::NotFound, ReasonCode::NotFound},             {OpenError::AccessDenied, ReasonCode::AccessDenied},
      {OpenError::SharingViolation, ReasonCode::SharingViolation},
      {OpenError::NotRegularFile, ReasonCode::NotRegularFile}, {OpenError::Other, ReasonCode::CannotOpen},
  };
  for (const auto& [error, code] : cases) {
    EXPECT_EQ(ReasonCodeName(ReasonOfOpenFailure({error, 5}).code), ReasonCodeName(code));
  }
  // The system's error number, 5 here, must appear in the detail as "system error 5".
  EXPECT_NE(ReasonOfOpenFailure({OpenError::Other, 5}).detail.find("system error 5"), std::string::npos);
}

// Claims 4096 bytes, but every read returns -1, as a failing system read does.
class FailingSource final : public ByteSource {
 public:
  std::uint64_t Size() const override { return 4096; }
  std::int64_t ReadAt(std::uint64_t, std::span<std::uint8_t>) override { return -1; }
};

TEST(LoadReason, ReadErrorIsReadFailed) {
  FailingSource source;
  ImageReader file;
  file.Open(source);
  try {
    // Validation must throw ImageReadError with the read-failed code instead of taking the failed
    // read for bytes.
    Validate(file);
    FAIL() << "a failed read was taken for bytes";
  } catch (const ImageReadError& error) {
    EXPECT_EQ(ReasonCodeName(error.Reason().code), "read-failed");
  }
}

// Every code is exercised by a case above, by the two tests just before, or
// (standard input too large to be held, a folder a walk cannot read, and the
// members of archives) by the command line's and the archive reader's tests.
TEST(LoadReason, EveryCodeHasACase) {
  // Codes that are exercised elsewhere or by the two tests above, listed by hand because kCases
  // cannot provoke them.
  std::set<ReasonCode> covered = {ReasonCode::AccessDenied,       ReasonCode::SharingViolation,
                                  ReasonCode::ReadFailed,         ReasonCode::InputTooLarge,
                                  ReasonCode::FolderUnreadable,
                                  ReasonCode::ArchiveDamaged,     ReasonCode::ArchivePassword,
                                  ReasonCode::ArchiveUnsupported, ReasonCode::ArchiveTooDeep,
                                  ReasonCode::MemberTooLarge,     ReasonCode::ArchiveBudget};
#ifdef _WIN32
  covered.insert(ReasonCode::CannotOpen);  // the symbolic-link loop is a POSIX case
#endif
  // Each code in the table counts as covered, so any code added to the enum without a row or a
  // listed test fails here by name.
  for (const Case& c : kCases) covered.insert(c.code);
  for (int code = 0; code <= static_cast<int>(kLastReasonCode); ++code) {
    EXPECT_TRUE(covered.contains(static_cast<ReasonCode>(code))) << ReasonCodeName(static_cast<ReasonCode>(code));
  }
}

}  // namespace
}  // namespace brasq
