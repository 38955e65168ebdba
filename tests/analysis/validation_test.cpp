/*
 * Checks the verdict Validate gives, Accepted, Rejected or Failed, for images built by the fixture
 * builder and then reconfigured or damaged. The table walks the rules in turn: file size and the
 * MZ mark, e_lfanew's range, the PE signature and the section limit. It then covers a program's
 * entry stub, VB header signature and runtime import, a library's export directory, the 64-bit
 * Magic and compact alignment. Several cases pair two faults to show which rule is applied first.
 * Two further tests check the image base and header address that Validate hands over, and how
 * AddressMap turns RVAs into file offsets.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/analysis/in_memory.h"

namespace brasq {
namespace {

using fixtures::BuildVbImage;
using fixtures::ImageKind;
using fixtures::VbImage;
using fixtures::VbImageOptions;
using testing::Validate;
using testing::Verdict;

struct Case {
  const char* name;
  std::function<void(VbImageOptions&)> configure;
  std::function<void(VbImage&)> damage;
  // Verdicts are compared through ToString so a mismatch prints names, not numbers.
  Verdict expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ValidationRule : public ::testing::TestWithParam<Case> {};

TEST_P(ValidationRule, GivesItsVerdict) {
  const Case& c = GetParam();
  VbImageOptions options = fixtures::SampleProgramOptions();
  if (c.configure) c.configure(options);
  VbImage image = BuildVbImage(options);
  if (c.damage) c.damage(image);
  EXPECT_EQ(testing::ToString(Validate(image.bytes)), testing::ToString(c.expected));
}

auto Library(VbImageOptions& o) { o.kind = ImageKind::Library; }

// Puts "PE\0\0" and 17 sections at `at`: an image that passes steps 2 and 3
// there then fails the section rule, which tells a passed e_lfanew from a rejected one.
std::function<void(VbImage&)> PeHeaderAt(std::uint32_t at) {
  return [at](VbImage& image) {
    // The file is grown so the signature and the section count written past `at` are always inside
    // it.
    if (image.bytes.size() < at + 300) image.bytes.resize(at + 300);
    // Offset 60 holds e_lfanew in the DOS header. With 17 sections, one past the 16 accepted, an
    // e_lfanew that passes ends in Failed. One refused earlier ends in Rejected, so the cases at
    // 63, 64, 4096 and 4097 show the range to be 64 through 4096, both ends included.
    image.PokeU32(60, at);
    image.PokeBytes(at, std::string_view("PE\0\0", 4));
    image.PokeU16(at + 6, 17);
  };
}

// Sets the Name RVA of import descriptor k.
std::function<void(VbImage&)> ImportNameRva(int k, std::uint32_t rva) {
  // Descriptors are 20 bytes each, and the Name RVA sits 12 bytes into one.
  return [k, rva](VbImage& image) { image.PokeU32(image.importDescriptorsAt + 20 * k + 12, rva); };
}

std::function<void(VbImageOptions&)> Imports(std::vector<std::string> names) {
  return [names](VbImageOptions& o) { o.imports = names; };
}

std::function<void(VbImageOptions&)> Magic(std::uint16_t magic) {
  return [magic](VbImageOptions& o) { o.optionalHeaderMagic = magic; };
}

std::function<void(VbImage&)> ExportField(std::int64_t field, std::uint32_t value) {
  return [field, value](VbImage& image) { image.PokeU32(image.exportDirectoryAt + field, value); };
}

// Cases may pass nullptr for either step, and the test skips it.
const Case kCases[] = {
    {"sample_program", nullptr, nullptr, Verdict::Accepted},
    {"empty_file", nullptr, [](VbImage& i) { i.bytes.clear(); }, Verdict::Rejected},
    {"one_byte_file", nullptr, [](VbImage& i) { i.Truncate(1); }, Verdict::Rejected},
    {"no_mz", nullptr, [](VbImage& i) { i.PokeBytes(0, "ZM"); }, Verdict::Rejected},
    {"lfanew_63", nullptr, PeHeaderAt(63), Verdict::Rejected},
    {"lfanew_64", nullptr, PeHeaderAt(64), Verdict::Failed},
    {"lfanew_4096", nullptr, PeHeaderAt(4096), Verdict::Failed},
    {"lfanew_4097", nullptr, PeHeaderAt(4097), Verdict::Rejected},
    {"pe_signature_with_nonzero_tail", nullptr,
     [](VbImage& i) { i.PokeBytes(i.peHeaderAt, std::string_view("PE\0\1", 4)); }, Verdict::Rejected},
    {"sixteen_sections", [](VbImageOptions& o) { o.extraSections = 15; }, nullptr, Verdict::Accepted},
    {"seventeen_sections", [](VbImageOptions& o) { o.extraSections = 16; }, nullptr, Verdict::Failed},
    {"seventeen_sections_fail_before_rejecting_the_stub", [](VbImageOptions& o) { o.extraSections = 16; },
     [](VbImage& i) { i.PokeU8(i.entryStubAt, 0x90); }, Verdict::Failed},
    {"no_sections", nullptr, [](VbImage& i) { i.PokeU16(i.peHeaderAt + 6, 0); }, Verdict::Accepted},
    {"cut_off_inside_a_section_name", [](VbImageOptions& o) { o.extraSections = 1; },
     [](VbImage& i) { i.Truncate(static_cast<std::size_t>(i.sectionTableAt + 40 + 7)); }, Verdict::Failed},
    {"cut_off_after_the_section_table", [](VbImageOptions& o) { o.extraSections = 1; },
     [](VbImage& i) { i.Truncate(static_cast<std::size_t>(i.sectionTableAt + 40 + 8)); }, Verdict::Rejected},

    // Programs: entry stub, VB header signature, runtime import.
    {"stub_5a_and_11", nullptr,
     [](VbImage& i) {
       // These two values at bytes 0 and 5 are accepted along with the builder's own stub. The
       // next two cases show that any other byte in either place is rejected.
       i.PokeU8(i.entryStubAt, 0x5A);
       i.PokeU8(i.entryStubAt + 5, 0x11);
     },
     Verdict::Accepted},
    {"stub_first_byte_other", nullptr, [](VbImage& i) { i.PokeU8(i.entryStubAt, 0x90); }, Verdict::Rejected},
    {"stub_sixth_byte_other", nullptr, [](VbImage& i) { i.PokeU8(i.entryStubAt + 5, 0x90); }, Verdict::Rejected},
    {"entry_point_beyond_valid_offsets", nullptr, [](VbImage& i) { i.PokeU32(i.peHeaderAt + 40, 0x7FFFFFFF); },
     Verdict::Failed},
    {"entry_point_past_end_reads_zeros", nullptr, [](VbImage& i) { i.PokeU32(i.peHeaderAt + 40, 0x100000); },
     Verdict::Rejected},
    {"vb_header_va_below_image_base", nullptr, [](VbImage& i) { i.PokeU32(i.entryStubAt + 1, 0x1000); },
     Verdict::Failed},
    {"vb_signature_lower_case", nullptr, [](VbImage& i) { i.PokeBytes(i.vbHeaderAt, "vb5!"); }, Verdict::Rejected},
    {"runtime_name_with_a_tail", Imports({"MSVBVM60.DLLX"}), nullptr, Verdict::Accepted},
    {"runtime_name_lower_case", Imports({"msvbvm60.dll"}), nullptr, Verdict::Rejected},
    {"vb5_runtime", Imports({"MSVBVM50.DLL"}), nullptr, Verdict::Rejected},
    {"runtime_name_one_short", Imports({"MSVBVM60.DL"}), nullptr, Verdict::Rejected},
    {"no_imports_at_all", Imports({}), nullptr, Verdict::Rejected},
    {"import_table_offset_invalid", nullptr, [](VbImage& i) { i.PokeU32(i.peHeaderAt + 128, 0xFFFFFFF0); },
     Verdict::Failed},
    {"first_import_name_invalid", nullptr, ImportNameRva(0, 0x80000000), Verdict::Failed},

    // Runtime imported after other DLLs: the descriptors are read in order.
    {"runtime_third", Imports({"OLE32.DLL", "KERNEL32.DLL", "MSVBVM60.DLL"}), nullptr, Verdict::Accepted},
    {"runtime_absent_among_several", Imports({"OLE32.DLL", "KERNEL32.DLL"}), nullptr, Verdict::Rejected},
    {"runtime_after_the_terminator", Imports({"OLE32.DLL", "KERNEL32.DLL", "MSVBVM60.DLL"}), ImportNameRva(1, 0),
     Verdict::Rejected},
    // A first descriptor without a name is compared as the name at offset 0 ("MZ…"), and ends the scan.
    {"first_name_zero_rejects", Imports({"OLE32.DLL", "MSVBVM60.DLL"}), ImportNameRva(0, 0), Verdict::Rejected},
    {"first_name_zero_rejects_before_a_bad_later_name", Imports({"OLE32.DLL", "MSVBVM60.DLL"}),
     [](VbImage& i) {
       // The unnamed first descriptor ends the scan before the unreadable second name is reached,
       // so the verdict is Rejected, not Failed.
       ImportNameRva(0, 0)(i);
       ImportNameRva(1, 0x80000000)(i);
     },
     Verdict::Rejected},
    {"later_import_name_invalid", Imports({"OLE32.DLL", "MSVBVM60.DLL"}), ImportNameRva(1, 0x80000000),
     Verdict::Failed},

    // Libraries: judged by the export directory alone.
    {"sample_library", Library, nullptr, Verdict::Accepted},
    {"library_never_examines_the_vb_signature", Library, [](VbImage& i) { i.PokeBytes(i.vbHeaderAt, "XXXX"); },
     Verdict::Accepted},
    {"library_without_names", Library, ExportField(24, 0), Verdict::Failed},
    {"library_32768_functions", Library, ExportField(20, 32768), Verdict::Failed},
    {"library_32768_names", Library, ExportField(24, 32768), Verdict::Failed},
    {"library_32767_functions", Library, ExportField(20, 32767), Verdict::Accepted},
    {"library_name_ordinals_invalid", Library, ExportField(36, 0x80000000), Verdict::Failed},
    {"library_names_table_invalid", Library, ExportField(32, 0xFFFFFFFF), Verdict::Failed},
    {"library_functions_table_invalid", Library, ExportField(28, 0x80000000), Verdict::Failed},
    {"library_unload_export_beyond_functions",
     [](VbImageOptions& o) {
       o.kind = ImageKind::Library;
       // Field 20 of the export directory counts the functions, which is set here to 2. The unload
       // export then sits past the functions and fails, but placed first (the next case) it is
       // accepted.
       o.exports = {"A", "B", "DllCanUnloadNow"};
     },
     ExportField(20, 2), Verdict::Failed},
    {"library_unload_export_first",
     [](VbImageOptions& o) {
       o.kind = ImageKind::Library;
       o.exports = {"DllCanUnloadNow", "A", "B"};
     },
     ExportField(20, 2), Verdict::Accepted},
    {"library_more_names_than_functions_without_unload_export",
     [](VbImageOptions& o) {
       o.kind = ImageKind::Library;
       // With no unload export, three names over two functions is accepted.
       o.exports = {"A", "B", "C"};
     },
     ExportField(20, 2), Verdict::Accepted},

    // 64-bit images: the Magic decides before any field of the 32-bit layout is read.
    {"pe32_plus_program", Magic(0x20B), nullptr, Verdict::Rejected},
    {"pe32_plus_library",
     [](VbImageOptions& o) {
       o.kind = ImageKind::Library;
       // Zero names fails a 32-bit library, but this one is rejected: the Magic is judged before
       // the export directory is read.
       o.optionalHeaderMagic = 0x20B;
     },
     ExportField(24, 0), Verdict::Rejected},
    {"pe32_plus_rejected_before_its_section_count_is_read",
     [](VbImageOptions& o) {
       o.optionalHeaderMagic = 0x20B;
       // 17 sections would fail a 32-bit image; the rejection shows the section count was never
       // read.
       o.extraSections = 16;
     },
     nullptr, Verdict::Rejected},
    {"pe32_plus_magic_cut_after_its_first_byte_keeps_the_32_bit_path", Magic(0x20B),
     [](VbImage& i) { i.Truncate(static_cast<std::size_t>(i.peHeaderAt + 25)); }, Verdict::Failed},
    {"rom_magic_keeps_the_32_bit_path", Magic(0x107), nullptr, Verdict::Accepted},
    {"zero_magic_keeps_the_32_bit_path", Magic(0), nullptr, Verdict::Accepted},
    {"swapped_pe32_plus_magic_keeps_the_32_bit_path", Magic(0x0B02), nullptr, Verdict::Accepted},

    // Sections whose raw data sit below their RVA.
    {"compact_program", [](VbImageOptions& o) { o.compactFileAlignment = true; }, nullptr, Verdict::Accepted},
    {"compact_library",
     [](VbImageOptions& o) {
       o.compactFileAlignment = true;
       o.kind = ImageKind::Library;
     },
     nullptr, Verdict::Accepted},
};

// Case names become test names, so each must be unique and usable as a gtest name.
INSTANTIATE_TEST_SUITE_P(Validate, ValidationRule, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Validate, HandsOverImageBaseAndHeaderAddress) {
  for (const ImageKind kind : {ImageKind::Program, ImageKind::Library}) {
    VbImageOptions options = fixtures::SampleProgramOptions();
    options.kind = kind;
    // A base other than the builder's default shows that the value is read from the image, for
    // programs and libraries alike.
    options.imageBase = 0x11000000;
    VbImage image = BuildVbImage(options);
    testing::MemoryImage file(image.bytes);
    const Validation info = Validate(file);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->imageBase, 0x11000000);
    EXPECT_EQ(info->vbHeaderVa, image.VaOfOffset(image.vbHeaderAt));
  }
}

TEST(AddressMap, MapsInsideRawDataAndLeavesOtherAddresses) {
  AddressMap map;
  // Sections are given as {RVA, size, file offset}. 0x11FF lies in both of the first two sections
  // and maps through the first to 0x400 + 0x1FF = 0x5FF. 0x1200 lies only in the second and maps
  // to 0x3000 + 0x100 = 0x3100.
  map.AddSection({0x1000, 0x200, 0x400});
  map.AddSection({0x1100, 0x1000, 0x3000});  // overlaps the first: the first wins
  map.AddSection({0x5000, 0, 0x9000});       // no raw data: nothing maps through it
  EXPECT_EQ(map.OffsetOfRva(0x1000), 0x400);
  EXPECT_EQ(map.OffsetOfRva(0x11FF), 0x5FF);
  EXPECT_EQ(map.OffsetOfRva(0x1200), 0x3100);
  // An RVA in no section with raw data comes back unchanged, negative ones included.
  EXPECT_EQ(map.OffsetOfRva(0x5000), 0x5000);
  EXPECT_EQ(map.OffsetOfRva(0x0FFF), 0x0FFF);
  EXPECT_EQ(map.OffsetOfRva(-4), -4);
  EXPECT_EQ(map.OffsetOfVa(0x401000, 0x400000), 0x400);
  // A VA below the image base gives a negative offset instead of wrapping.
  EXPECT_LT(map.OffsetOfVa(0x1000, 0x400000), 0);
  // addresses near the top of the 32-bit range do not wrap around.
  AddressMap high;
  // The section's RVA plus its size passes 2^32. The test expects 0xFFFFF001 to map to 0x10 + 1 =
  // 0x11, the result of a range check that does not wrap around.
  high.AddSection({0xFFFFF000, 0xFFFFFFFF, 0x10});
  EXPECT_EQ(high.OffsetOfRva(0xFFFFF001), 0x11);
}

}  // namespace
}  // namespace brasq
