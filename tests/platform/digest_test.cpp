// Digests against published test vectors (RFC 1321, FIPS 180) and the
// system's own md5sum, sha1sum and sha256sum, whole and fed in pieces that
// cut across the 64-byte blocks the algorithms work in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/digest.h"
#include "platform/file_digests.h"
#include "platform/system_file.h"
#include "tests/fixtures/fixture_folder.h"

namespace brasq {
namespace {

struct Vector {
  const char* name;
  std::string input;
  FileDigests expected;
};

const std::vector<Vector>& Vectors() {
  static const std::vector<Vector> vectors = {
      {"empty",
       "",
       {"d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}},
      {"abc",
       "abc",
       {"900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}},
      // 56 bytes: the length no longer fits the first block's padding.
      {"448 bits",
       "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       {"8215ef0796a20bcaaae116d3876c664a", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
        "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"}},
      {"a million a",
       std::string(1'000'000, 'a'),
       {"7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
        "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}},
  };
  return vectors;
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Feeds `input` in pieces of `piece` bytes, the last one shorter.
template <typename Hasher>
void FeedInPieces(Hasher& hasher, std::span<const std::uint8_t> input, std::size_t piece) {
  while (!input.empty()) {
    const std::size_t count = std::min(piece, input.size());
    hasher.Update(input.first(count));
    input = input.subspan(count);
  }
}

constexpr std::size_t kPieces[] = {1, 7, 63, 64, 65, 1000, 1 << 20};

TEST(Digest, GivesThePublishedVectorsWholeAndInPieces) {
  for (const Vector& v : Vectors()) {
    SCOPED_TRACE(v.name);
    const std::pair<DigestKind, std::string> kinds[] = {
        {DigestKind::Md5, v.expected.md5}, {DigestKind::Sha1, v.expected.sha1}, {DigestKind::Sha256, v.expected.sha256}};
    for (const auto& [kind, expected] : kinds) {
      Digest whole(kind);
      whole.Update(v.input);
      EXPECT_EQ(whole.Finish().Hex(), expected);
      for (const std::size_t piece : kPieces) {
        if (piece == 1 && v.input.size() > 100'000) continue;  // a million calls a kind add nothing
        Digest pieces(kind);
        FeedInPieces(pieces, Bytes(v.input), piece);
        EXPECT_EQ(pieces.Finish().Hex(), expected) << "pieces of " << piece;
      }
    }
  }
}

TEST(FileDigester, GivesTheThreeDigestsOfTheBytesFedInOrder) {
  for (const Vector& v : Vectors()) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(DigestsOf(Bytes(v.input)), v.expected);
    for (const std::size_t piece : {std::size_t{63}, std::size_t{4096}}) {
      FileDigester digester;
      FeedInPieces(digester, Bytes(v.input), piece);
      EXPECT_EQ(digester.Count(), v.input.size());
      EXPECT_EQ(digester.Finish(), v.expected);
    }
  }
}

// A source over bytes in memory that hands out at most `most` bytes a read,
// fails from `failAt` on, and ends early at `endAt`.
class PieceSource final : public ByteSource {
 public:
  explicit PieceSource(const std::string& bytes) : bytes_(bytes) {}
  std::size_t most = 5;
  std::uint64_t failAt = UINT64_MAX;
  std::uint64_t endAt = UINT64_MAX;
  std::uint64_t reads = 0;

  std::uint64_t Size() const override { return bytes_.size(); }
  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    ++reads;
    if (offset >= failAt) return -1;
    const std::uint64_t end = std::min<std::uint64_t>(bytes_.size(), endAt);
    if (offset >= end) return 0;
    const std::size_t count = std::min({buffer.size(), most, static_cast<std::size_t>(end - offset)});
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), count, buffer.begin());
    return static_cast<std::int64_t>(count);
  }

 private:
  const std::string& bytes_;
};

TEST(DigestRest, ReadsOnFromWhereTheDigesterStands) {
  const Vector& v = Vectors()[2];
  PieceSource source(v.input);
  std::vector<std::uint8_t> buffer(16);
  FileDigester digester;
  // The first bytes were fed already (as a load's own reads are), the rest comes from the source.
  digester.Update(Bytes(v.input).first(20));
  ASSERT_TRUE(DigestRest(source, digester, buffer));
  EXPECT_EQ(digester.Count(), v.input.size());
  EXPECT_EQ(digester.Finish(), v.expected);
  EXPECT_EQ(source.reads, (v.input.size() - 20 + source.most - 1) / source.most);
}

TEST(DigestRest, MemoryStaysTheBufferGiven) {
  const Vector& v = Vectors()[3];
  PieceSource source(v.input);
  source.most = SIZE_MAX;
  std::vector<std::uint8_t> buffer(4096);
  FileDigester digester;
  ASSERT_TRUE(DigestRest(source, digester, buffer));
  EXPECT_EQ(digester.Finish(), v.expected);
  EXPECT_EQ(source.reads, (v.input.size() + buffer.size() - 1) / buffer.size());
}

TEST(DigestRest, AFailedReadOrASourceEndingShortGivesNoDigests) {
  const Vector& v = Vectors()[3];
  std::vector<std::uint8_t> buffer(4096);
  for (const bool fail : {true, false}) {
    SCOPED_TRACE(fail ? "failed read" : "ended short");
    PieceSource source(v.input);
    source.most = SIZE_MAX;
    (fail ? source.failAt : source.endAt) = 500'000;
    FileDigester digester;
    EXPECT_FALSE(DigestRest(source, digester, buffer));
    EXPECT_EQ(source.reads, 500'000 / 4096 + 2);  // no read after the one that came back empty
  }
}

#ifndef _WIN32
// What the system's own tool says of the file at `path`: its first word.
std::string SystemDigest(const char* tool, const std::filesystem::path& path) {
  const std::string command = std::string(tool) + " '" + path.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "cannot start " + command;
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  const std::string text = read ? line : "";
  return text.substr(0, text.find(' '));
}
#endif

TEST(DigestRest, AFileReadInPiecesGivesTheDigestsOfItsBytes) {
  const fixtures::FixtureFolder dir("brasq-digest");
  fixtures::VbImageOptions options = fixtures::SampleProgramOptions();
  options.spread = fixtures::Spread{70'000, 3'000, 5'000, 100'000, 9'000};  // several pieces of the buffer
  const std::vector<std::uint8_t> bytes = fixtures::BuildVbImage(options).bytes;
  const PathText path = dir.WriteBytes("sample.exe", bytes);
  SystemFile file;
  ASSERT_TRUE(file.Open(path, /*denyWrite=*/true).Opened());
  std::vector<std::uint8_t> buffer(65'536);
  ASSERT_GT(file.Size(), 2 * buffer.size());
  FileDigester digester;
  ASSERT_TRUE(DigestRest(file, digester, buffer));
  const FileDigests digests = digester.Finish();
  EXPECT_EQ(digests, DigestsOf(bytes));
#ifndef _WIN32
  EXPECT_EQ(digests.md5, SystemDigest("md5sum", path));
  EXPECT_EQ(digests.sha1, SystemDigest("sha1sum", path));
  EXPECT_EQ(digests.sha256, SystemDigest("sha256sum", path));
#endif
}

}  // namespace
}  // namespace brasq
