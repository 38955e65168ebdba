#include <gtest/gtest.h>

#include <algorithm>

#include "platform/code_page.h"
#include "tests/analysis/in_memory.h"

namespace brasq {
namespace {

using testing::MemoryImage;

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  return std::vector<std::uint8_t>(values.begin(), values.end());
}

TEST(ImageReader, ReadsLittleEndianWithZerosPastTheEnd) {
  MemoryImage file(Bytes({0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x34, 0x12}));
  EXPECT_EQ(file.Size(), 8);
  EXPECT_EQ(file.ReadU16(0), 0x0201);
  EXPECT_EQ(file.ReadU32(2), 4'294'967'295u);
  EXPECT_EQ(file.ReadI32(2), -1);
  // Two bytes remain: they are the low half, zeros the high half.
  EXPECT_EQ(file.ReadU32(6), 0x1234u);
  EXPECT_EQ(file.ReadU16(7), 0x12);
  EXPECT_EQ(file.ReadU8(8), 0);
  EXPECT_EQ(file.ReadU32(100), 0u);
  EXPECT_EQ(file.ReadU8(ImageReader::kMaxOffset), 0);
}

TEST(ImageReader, InvalidOffsetsFail) {
  MemoryImage file(Bytes({1, 2, 3}));
  for (const std::int64_t offset : {std::int64_t{-1}, std::int64_t{2'147'483'647}, std::int64_t{-2'147'483'648}}) {
    EXPECT_THROW(file.ReadU8(offset), ImageReadError) << offset;
    EXPECT_THROW(file.ReadI32(offset), ImageReadError) << offset;
    EXPECT_THROW(file.ReadCString(offset), ImageReadError) << offset;
  }
}

TEST(ImageReader, CStringLimitIs32766Bytes) {
  for (const std::size_t length :
       {std::size_t{0}, std::size_t{1}, std::size_t{32'766}, std::size_t{32'767}, std::size_t{70'000}}) {
    std::vector<std::uint8_t> bytes(length, 'a');
    bytes.push_back(0);
    MemoryImage file(bytes);
    if (length <= ImageReader::kMaxCStringBytes) {
      EXPECT_EQ(file.ReadCString(0), std::string(length, 'a')) << length;
    } else {
      EXPECT_THROW(file.ReadCString(0), ImageReadError) << length;
    }
  }
}

TEST(ImageReader, CStringEndsAtTheEndOfTheFile) {
  // A string that runs into the end stops there; at or past the end it is empty.
  MemoryImage file(Bytes({'a', 'b', 'c'}));
  EXPECT_EQ(file.ReadCString(1), "bc");
  EXPECT_EQ(file.ReadCString(3), "");
  EXPECT_EQ(file.ReadCString(1000), "");
}

TEST(ImageReader, CStringCrossesCacheChunks) {
  // A long string that straddles the reader's chunk boundary is read whole.
  std::vector<std::uint8_t> bytes(200'000, 0);
  const std::size_t start = 64 * 1024 - 100;
  std::fill_n(bytes.begin() + start, 30'000, 'x');
  MemoryImage file(bytes);
  EXPECT_EQ(file.ReadCString(static_cast<std::int64_t>(start)).size(), 30'000u);
  EXPECT_EQ(file.ReadU8(static_cast<std::int64_t>(start + 30'000)), 0);
}

TEST(ImageReader, EveryByteIsOneCharacter) {
  // A double-byte pair is never joined: two bytes give two characters.
  MemoryImage file(Bytes({0xB0, 0xA1, 0x00, 'A', 0x7F, 0x80, 0x81, 0}));
  EXPECT_EQ(file.ReadCString(0), "\xB0\xA1");
  const std::u16string text = TextFromBytes(file.ReadCString(3));
  ASSERT_EQ(text.size(), 4u);
  EXPECT_EQ(text[0], u'A');
  EXPECT_EQ(text[1], u'\x7F');
#ifndef _WIN32
  // Without a system code page, bytes above 0x7F follow Windows-1252.
  EXPECT_EQ(text[2], u'\u20AC');
  EXPECT_EQ(text[3], u'\u0081');
#endif
}

TEST(ImageReader, ClosedFileFailsAndClosesTwice) {
  MemoryImage file(Bytes({1}));
  file.Close();
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_THROW(file.ReadU8(0), ImageReadError);
}

// Hands out at most `step` bytes a call, as a system read may, and can claim a
// size larger than the bytes it holds, as a file that shrank after it was opened,
// or smaller, as one that grew; or can say it changed since the opening.
class TricklingSource final : public ByteSource {
 public:
  TricklingSource(std::vector<std::uint8_t> bytes, std::uint64_t claimedSize, std::size_t step)
      : bytes_(std::move(bytes)), claimedSize_(claimedSize), step_(step) {}
  std::uint64_t Size() const override { return claimedSize_; }
  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    ++reads;
    if (offset >= bytes_.size()) return 0;
    const std::size_t count = std::min({buffer.size(), step_, static_cast<std::size_t>(bytes_.size() - offset)});
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), count, buffer.begin());
    bytesRead += count;
    return static_cast<std::int64_t>(count);
  }
  bool Unchanged() const override { return unchanged; }
  int reads = 0;
  bool unchanged = true;
  std::uint64_t bytesRead = 0;

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t claimedSize_;
  std::size_t step_;
};

std::vector<std::uint8_t> Counting(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

TEST(ImageReader, ShortReadsAreCompletedNotFailed) {
  const std::vector<std::uint8_t> bytes = Counting(300'000);
  TricklingSource source(bytes, bytes.size(), 1000);
  ImageReader file;
  file.Open(source);
  for (const std::int64_t offset : {0, 999, 1000, 65'535, 65'534, 70'000, 299'996}) {
    const auto at = static_cast<std::size_t>(offset);
    const std::uint32_t expected = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t{bytes[at + 3]} << 24;
    EXPECT_EQ(file.ReadU32(offset), expected) << offset;
  }
}

TEST(ImageReader, AFileThatShrankSinceItsOpeningFailsTheRead) {
  // The source claims 100,000 bytes but holds 5,000, as a file another process
  // truncated after it was opened: nothing read from it is trusted.
  const std::vector<std::uint8_t> bytes = Counting(5'000);
  for (const std::int64_t offset : {std::int64_t{4'999}, std::int64_t{80'000}}) {
    TricklingSource source(bytes, 100'000, 1 << 20);
    ImageReader file;
    file.Open(source);
    try {
      file.ReadU8(offset);
      ADD_FAILURE() << "read at " << offset << " did not fail";
    } catch (const ImageReadError& error) {
      EXPECT_EQ(error.Reason().code, ReasonCode::ReadFailed);
      EXPECT_NE(error.Reason().detail.find("changed while it was read"), std::string::npos) << error.Reason().detail;
    }
  }
}

TEST(ImageReader, ReadsOnlyWhatItHasNotReadBefore) {
  // One read for the first 64 KiB, then a page for a read further on; reading
  // the same places again costs nothing.
  const std::vector<std::uint8_t> bytes = Counting(400'000);
  TricklingSource source(bytes, bytes.size(), 1 << 20);
  ImageReader file;
  file.Open(source);
  file.ReadU32(0);
  file.ReadU32(60'000);
  EXPECT_EQ(source.reads, 1);
  file.ReadU32(300'000);
  EXPECT_EQ(source.reads, 2);
  file.ReadU32(4);
  file.ReadU32(300'002);
  EXPECT_EQ(source.reads, 2);
}

// The digests of a whole file read once: the bytes a load read already are
// taken from the blocks that hold them, and only the rest is read.
TEST(ImageReader, DigestsTheWholeFileReadingOnlyWhatNoBlockHolds) {
  const std::vector<std::uint8_t> bytes = Counting(400'000);
  for (const std::size_t step : {std::size_t{1} << 20, std::size_t{1000}}) {
    SCOPED_TRACE(step);
    TricklingSource source(bytes, bytes.size(), step);
    ImageReader file;
    file.Open(source);
    file.ReadU32(0);
    file.ReadU32(300'000);
    FileDigester digester;
    ASSERT_EQ(file.DigestWhole(digester), std::nullopt);
    EXPECT_EQ(digester.Finish(), DigestsOf(bytes));
    EXPECT_EQ(source.bytesRead, bytes.size());
  }
}

TEST(ImageReader, DigestsBytesInMemoryAsTheyAre) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{200'000}}) {
    const std::vector<std::uint8_t> bytes = Counting(size);
    ImageReader file;
    file.Open(bytes);
    FileDigester digester;
    ASSERT_EQ(file.DigestWhole(digester), std::nullopt);
    EXPECT_EQ(digester.Finish(), DigestsOf(bytes)) << size;
  }
}

// Digests are those of the file as it was opened, from its start to its end,
// or there are none and the reason says why.
TEST(ImageReader, AFileThatChangedWhileReadGivesNoDigestsButAReason) {
  const struct {
    const char* what;
    std::size_t bytes;
    std::uint64_t claimedSize;
    bool unchanged;
    const char* detail;
  } cases[] = {
      {"shrank", 5'000, 100'000, true, "the file was cut short while it was read"},
      {"grew", 300'000, 200'000, true, "the file grew while it was read"},
      {"a size of 0 given for bytes, as /proc does", 3'000, 0, true,
       "the system gives the file's size as 0, but it holds bytes (as the files of /proc do)"},
      {"the same size, but changed", 200'000, 200'000, false,
       "the file changed while it was read (its size or time of last change)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TricklingSource source(Counting(c.bytes), c.claimedSize, 1 << 20);
    source.unchanged = c.unchanged;
    ImageReader file;
    file.Open(source);
    FileDigester digester;
    const std::optional<LoadReason> reason = file.DigestWhole(digester);
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->code, ReasonCode::ReadFailed);
    EXPECT_EQ(reason->detail, std::string(c.detail) + "; its digests are not given");
  }
  TricklingSource source(Counting(5'000), 5'000, 1 << 20);
  ImageReader file;
  file.Open(source);
  file.Close();
  FileDigester again;
  EXPECT_TRUE(file.DigestWhole(again));
}

}  // namespace
}  // namespace brasq
