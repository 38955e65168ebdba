// An archive's members as the reader hands them over: in archive order, named
// as stored, their bytes those of the files they were made from, and each way a
// member or an archive fails with its own code. The archives come from
// tests/fixtures/make_archives.py, one a case.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "archives/archive_reader.h"
#include "platform/system_file.h"
#include "tests/fixtures/archive_fixtures.h"

namespace brasq::archives {
namespace {

namespace fs = std::filesystem;
using fixtures::FixtureFolder;

// What the reader handed over, one entry a member in order.
struct Seen {
  std::string name;
  std::string stored;
  std::optional<ReasonCode> code;  // set when it could not be read
  std::string detail;
  std::vector<std::uint8_t> bytes;
  std::vector<std::string> parts;

  friend bool operator==(const Seen&, const Seen&) = default;
};

class Recorder final : public MemberVisitor {
 public:
  explicit Recorder(std::size_t wanted = SIZE_MAX) : wanted_(wanted) {}
  void Member(const MemberName& name, std::span<const std::uint8_t> bytes) override {
    seen.push_back({std::string(name.shown), std::string(name.stored), std::nullopt, {}, {bytes.begin(), bytes.end()},
                    {name.parts.begin(), name.parts.end()}});
  }
  void Refused(const MemberName& name, LoadReason reason) override {
    seen.push_back({std::string(name.shown), std::string(name.stored), reason.code, std::move(reason.detail), {},
                    {name.parts.begin(), name.parts.end()}});
  }
  bool Wanted() const override { return seen.size() < wanted_; }

  std::vector<Seen> seen;

 private:
  std::size_t wanted_;
};

// One member a case expects: its bytes are those of a file of the folder, or
// it fails with a code and a sentence that holds `detailHolds`. `stored` is
// its path as stored, where the library gives it altered.
struct Expected {
  std::string name;
  const char* sameAs = nullptr;
  ReasonCode code = ReasonCode::ArchiveDamaged;
  const char* detailHolds = "";
  std::string stored;
};

Expected Same(std::string name, const char* file) {
  return {std::move(name), file, ReasonCode::ArchiveDamaged, "", {}};
}
Expected Fails(std::string name, ReasonCode code, const char* detailHolds = "") {
  return {std::move(name), nullptr, code, detailHolds, {}};
}
Expected Stored(Expected expected, std::string stored) {
  expected.stored = std::move(stored);
  return expected;
}

struct Case {
  const char* name;
  const char* archive;
  std::vector<std::string> passwords;
  std::vector<Expected> members;
  // The member limit for the archives of the folder; none: the default.
  std::function<std::uint64_t(const fs::path&)> largest = nullptr;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::uint64_t OneMebibyte(const fs::path&) { return 1 << 20; }

const std::vector<Expected> kSamplePair = {Same("sample.exe", "sample.exe"), Same("other.exe", "other.exe")};
const std::vector<Expected> kSamplesZip = {Same("sample.exe", "sample.exe"), Same("other.exe", "other.exe"),
                                           Same("notes.txt", "notes.txt")};

const Case kCases[] = {
    // Folders are passed over; stored and deflated members read alike.
    {"zip", "plain.zip", {},
     {Same("sample.exe", "sample.exe"), Same("bin/other.exe", "other.exe"), Same("notes.txt", "notes.txt")}},
    {"tar", "samples.tar", {}, kSamplePair},
    {"tar_gzip", "samples.tar.gz", {}, kSamplePair},
    {"tar_bzip2", "samples.tar.bz2", {}, kSamplePair},
    {"tar_xz", "samples.tar.xz", {}, kSamplePair},
    {"tar_zstd", "samples.tar.zst", {}, kSamplePair},
    // 7z orders members by their kind, and stores them so.
    {"seven_zip", "samples.7z", {}, {Same("other.exe", "other.exe"), Same("sample.exe", "sample.exe")}},
    // A compressed file stores no name the library gives: its one member is "data".
    {"gzip_file", "sample.exe.gz", {}, {Same("data", "sample.exe")}},
    {"bzip2_file", "sample.exe.bz2", {}, {Same("data", "sample.exe")}},
    {"xz_file", "sample.exe.xz", {}, {Same("data", "sample.exe")}},
    {"a_member_of_exactly_the_limit_is_held", "sample.exe.gz", {}, {Same("data", "sample.exe")},
     [](const fs::path& dir) { return fs::file_size(dir / "sample.exe"); }},
    {"zip_with_the_default_password", "samples.zip", {}, kSamplesZip},
    {"passwords_are_tried_in_order", "secret.zip", {"wrong", "s3cret"}, {Same("sample.exe", "sample.exe")}},
    {"the_default_password_does_not_open_another", "secret.zip", {},
     {Fails("sample.exe", ReasonCode::ArchivePassword, "the password tried does not open it")}},
    {"no_password_given_opens_it", "secret.zip", {"wrong", "infected"},
     {Fails("sample.exe", ReasonCode::ArchivePassword, "none of the 2 passwords tried opens it")}},
    {"aes_zip", "aes.zip", {}, {Same("sample.exe", "sample.exe")}},
    {"encrypted_7z", "encrypted.7z", {}, {Fails("sample.exe", ReasonCode::ArchiveUnsupported, "not supported")}},
    {"7z_with_encrypted_names", "hidden-names.7z", {}, {Fails("", ReasonCode::ArchiveUnsupported, "header")}},
    {"nested_four_deep", "deep4.zip", {}, {Same("d2.tar!d3.7z!d4.zip!sample.exe", "sample.exe")}},
    {"nested_five_deep", "deep5.zip", {},
     {Fails("e2.7z!e3.tar.gz!e4.zip!e5.zip", ReasonCode::ArchiveTooDeep, "inside 4 archives")}},
    // The zip's directory is cut off, so it is read front to back up to the cut.
    {"truncated_zip", "cut.zip", {},
     {Same("sample.exe", "sample.exe"), Fails("noise.bin", ReasonCode::ArchiveDamaged, "member cannot be read")}},
    {"truncated_7z", "cut.7z", {}, {Fails("", ReasonCode::ArchiveDamaged, "archive cannot be read")}},
    // Small compressed archives one byte short fail as the library looks for
    // a format inside: damaged, not files of another kind.
    {"truncated_tar_gzip", "cut.tar.gz", {}, {Fails("", ReasonCode::ArchiveDamaged, "the archive is cut short")}},
    {"truncated_tar_bzip2", "cut.tar.bz2", {}, {Fails("", ReasonCode::ArchiveDamaged, "truncated bzip2 input")}},
    {"truncated_tar_xz", "cut.tar.xz", {}, {Fails("", ReasonCode::ArchiveDamaged, "the archive is cut short")}},
    {"truncated_tar_zstd", "cut.tar.zst", {}, {Fails("", ReasonCode::ArchiveDamaged, "archive cannot be read")}},
    {"truncated_gzip_file", "cut.gz", {}, {Fails("", ReasonCode::ArchiveDamaged, "the archive is cut short")}},
    // The end of the gzip stream is met while a member before it is read:
    // that member fails, and says the members after it are not read.
    {"cut_in_the_gzip_trailer", "cut-trailer.tar.gz", {},
     {Same("sample.exe", "sample.exe"),
      Fails("noise.bin", ReasonCode::ArchiveDamaged, "the archive is cut short; the rest of its archive is not read")}},
    // The right password, but the member is cut short: damage, not a password.
    {"truncated_encrypted_member", "cut-secret.zip", {},
     {Same("sample.exe", "sample.exe"), Fails("noise.bin", ReasonCode::ArchiveDamaged, "the archive is cut short")}},
    // A member of zeros, which the library takes for an empty tar, is loaded
    // as the file it is.
    {"zip_member_of_zeros", "zero-member.zip", {}, {Same("zeros.bin", "zeros.bin"), Same("sample.exe", "sample.exe")}},
    // Members that share one compressed kernel: each is passed over as too
    // large, until the archive has decompressed 4 times the member limit.
    {"overlapping_members", "overlap.zip", {},
     {Stored(Fails("dir/m00", ReasonCode::MemberTooLarge), "dir\\m00"),
      Stored(Fails("dir/m01", ReasonCode::MemberTooLarge), "dir\\m01"),
      Stored(Fails("dir/m02", ReasonCode::MemberTooLarge), "dir\\m02"),
      Stored(Fails("dir/m03", ReasonCode::ArchiveBudget,
                   "more than 4194304 bytes were decompressed from the archive, the most for one archive (4 "
                   "times the member limit); this member and the rest of the archive are not read"),
             "dir\\m03")},
     OneMebibyte},
    // Zip stores each member's compressed size: the rest of a bomb is passed over.
    {"zip_bomb", "small-bomb.zip", {},
     {Fails("zeros.bin", ReasonCode::MemberTooLarge, "more than 1048576 bytes, the most held in memory"),
      Same("sample.exe", "sample.exe")},
     OneMebibyte},
    // Passing over a member of a compressed tar means decompressing it: the
    // archive ends there.
    {"bomb_in_a_compressed_tar", "bomb.tar.gz", {},
     {Fails("zeros.bin", ReasonCode::MemberTooLarge, "the rest of its archive is not read")}, OneMebibyte},
    // The inner archive is held while its members are read: they share the limit.
    {"nested_members_share_the_limit", "nested-budget.zip", {},
     {Fails("inner.zip!sample.exe", ReasonCode::MemberTooLarge, "beside the")},
     [](const fs::path& dir) { return fs::file_size(dir / "inner.zip") + fs::file_size(dir / "sample.exe") - 1; }},
    // Names are handed over as stored, never cleaned or used as paths.
    {"hostile_names", "names.zip", {},
     {Same("../up.exe", "sample.exe"), Same("/abs.exe", "sample.exe"), Same("a!b.exe", "sample.exe"),
      Same("ctl\x1b[2J\n.exe", "sample.exe"), Same("caf\xc3\xa9.exe", "sample.exe")}},
    // Names the library alters are handed over with their stored bytes too,
    // read back from the zip, in place or held in an outer archive.
    {"altered_names", "altered-names.zip", {},
     {Stored(Same("a/b.exe", "sample.exe"), "a\\b.exe"),
      Stored(Same("evil.exe", "sample.exe"), std::string("evil.exe\0.txt", 13)), Same("c/d.exe", "sample.exe")}},
    {"altered_names_in_an_outer_archive", "altered-nested.tar", {},
     {Stored(Same("altered-names.zip!a/b.exe", "sample.exe"), "altered-names.zip!a\\b.exe"),
      Stored(Same("altered-names.zip!evil.exe", "sample.exe"), std::string("altered-names.zip!evil.exe\0.txt", 31)),
      Same("altered-names.zip!c/d.exe", "sample.exe")}},
};

// A file opened for reading, as a front end opens the path it is given.
struct Opened {
  explicit Opened(const fs::path& path) { EXPECT_TRUE(file.Open(path.native(), /*denyWrite=*/true).Opened()); }
  // For the whole expression that made it.
  ByteSource& Source() { return file; }
  SystemFile file;
};

class ArchiveCase : public ::testing::TestWithParam<Case> {};

TEST_P(ArchiveCase, HandsOverEachMemberInArchiveOrder) {
  const Case& c = GetParam();
  const FixtureFolder dir("brasq-archive");
  ASSERT_TRUE(fixtures::MakeArchives(dir, {c.archive}));
  ArchiveOptions options;
  if (!c.passwords.empty()) options.passwords = c.passwords;
  if (c.largest) options.maxMemberSize = c.largest(dir.Path());

  Recorder fromFile;
  ASSERT_TRUE(ReadArchive(Opened(dir.Path() / c.archive).Source(), options, fromFile));
  ASSERT_EQ(fromFile.seen.size(), c.members.size());
  for (std::size_t i = 0; i < c.members.size(); ++i) {
    const Expected& expected = c.members[i];
    const Seen& seen = fromFile.seen[i];
    SCOPED_TRACE(expected.name);
    EXPECT_EQ(seen.name, expected.name);
    EXPECT_EQ(seen.stored, expected.stored);
    // The names apart join to the path shown; the archive itself has none.
    std::string joined;
    for (const std::string& part : seen.parts) joined += (joined.empty() ? "" : "!") + part;
    EXPECT_EQ(joined, seen.name);
    EXPECT_EQ(seen.parts.empty(), seen.name.empty());
    if (expected.sameAs) {
      EXPECT_FALSE(seen.code) << seen.detail;
      EXPECT_EQ(seen.bytes, dir.ReadBytes(expected.sameAs));
    } else {
      ASSERT_TRUE(seen.code);
      EXPECT_EQ(ReasonCodeName(*seen.code), ReasonCodeName(expected.code));
      EXPECT_NE(seen.detail.find(expected.detailHolds), std::string::npos) << seen.detail;
    }
  }


  // The same archive in memory, as a member or standard input is read.
  Recorder fromMemory;
  ASSERT_TRUE(ReadArchive(dir.ReadBytes(c.archive), options, fromMemory));
  EXPECT_EQ(fromMemory.seen, fromFile.seen);
}

INSTANTIATE_TEST_SUITE_P(Archives, ArchiveCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A file that is no archive, a program with an archive appended (a
// self-extracting one) and a missing path are all loaded as files instead; so
// is what the library reads as an archive without a regular member: a file of
// zeros (an empty tar's end to the library), an image after a block of them,
// an empty tar, a zip of folders.
TEST(ArchiveReader, WhatIsNoArchiveIsLeftToBeLoadedAsAFile) {
  const FixtureFolder dir("brasq-archive");
  ASSERT_TRUE(
      fixtures::MakeArchives(dir, {"sfx.exe", "zeros.bin", "zeros-then-image.exe", "empty.tar", "folders.zip"}));
  dir.WriteBytes("empty.bin", {});
  for (const char* name : {"notes.txt", "sample.exe", "sfx.exe", "empty.bin", "zeros.bin", "zeros-then-image.exe",
                           "empty.tar", "folders.zip"}) {
    SCOPED_TRACE(name);
    Recorder recorder;
    EXPECT_FALSE(ReadArchive(Opened(dir.Path() / name).Source(), {}, recorder));
    EXPECT_FALSE(ReadArchive(dir.ReadBytes(name), {}, recorder));
    EXPECT_TRUE(recorder.seen.empty());
  }
}

// A member's names come apart one an archive, outermost first, so that a '!'
// inside a name is told from the '!' between names.
TEST(ArchiveReader, AMembersNamesAreGivenOneAnArchive) {
  const FixtureFolder dir("brasq-archive");
  ASSERT_TRUE(fixtures::MakeArchives(dir, {"deep4.zip", "names.zip"}));
  const std::pair<const char*, std::vector<std::vector<std::string>>> cases[] = {
      {"deep4.zip", {{"d2.tar", "d3.7z", "d4.zip", "sample.exe"}}},
      {"names.zip", {{"../up.exe"}, {"/abs.exe"}, {"a!b.exe"}, {"ctl\x1b[2J\n.exe"}, {"caf\xc3\xa9.exe"}}},
  };
  for (const auto& [archive, parts] : cases) {
    SCOPED_TRACE(archive);
    Recorder recorder;
    ASSERT_TRUE(ReadArchive(Opened(dir.Path() / archive).Source(), {}, recorder));
    std::vector<std::vector<std::string>> seen;
    for (const Seen& member : recorder.seen) seen.push_back(member.parts);
    EXPECT_EQ(seen, parts);
  }
}

// A run that stops wants no more members: the reading ends.
TEST(ArchiveReader, StopsWhenNoMoreMembersAreWanted) {
  const FixtureFolder dir("brasq-archive");
  ASSERT_TRUE(fixtures::MakeArchives(dir, {"plain.zip"}));
  Recorder recorder(1);
  EXPECT_TRUE(ReadArchive(Opened(dir.Path() / "plain.zip").Source(), {}, recorder));
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0].name, "sample.exe");
}

}  // namespace
}  // namespace brasq::archives
