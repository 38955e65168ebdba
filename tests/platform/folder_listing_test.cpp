// A folder's listing spares the look at each entry where the file system tells
// its kind, and opening what it listed as a regular file still never opens a
// pipe: an entry replaced since the listing is looked at before it is opened.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/folder_handle.h"
#include "platform/system_file.h"
#include "tests/fixtures/fixture_folder.h"

namespace brasq {
namespace {

namespace fs = std::filesystem;

class FolderListing : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.WriteBytes("file.bin", {'M', 'Z', 1, 2, 3});
    ASSERT_EQ(::mkfifo((folder_.Path() / "pipe").c_str(), 0600), 0);
    fs::create_directory(folder_.Path() / "sub");
    fs::create_symlink("file.bin", folder_.Path() / "link-to-file");
    fs::create_directory_symlink("sub", folder_.Path() / "link-to-sub");
    std::error_code error;
    handle_ = FolderHandle::Open(folder_.Path().native(), error);
    ASSERT_TRUE(handle_) << error.message();
    ASSERT_FALSE(handle_->ReadNames(names_));
  }

  fixtures::FixtureFolder folder_{"brasq-listing"};
  std::shared_ptr<const FolderHandle> handle_;
  std::vector<PathText> names_;
};

TEST_F(FolderListing, KindsAreTheSameWhetherListedOrLookedAt) {
  ASSERT_EQ(names_.size(), 5u);
  const struct {
    const char* name;
    EntryKind kind;
    bool listedRegular;
  } cases[] = {{"file.bin", EntryKind::File, true},
               {"pipe", EntryKind::Special, false},
               {"sub", EntryKind::Folder, false},
               {"link-to-file", EntryKind::File, false},
               {"link-to-sub", EntryKind::LinkToFolder, false}};
  std::error_code error;
  const std::shared_ptr<const FolderHandle> unlisted = FolderHandle::Open(folder_.Path().native(), error);
  ASSERT_TRUE(unlisted);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(handle_->KindOf(c.name), c.kind);
    EXPECT_EQ(unlisted->KindOf(c.name), c.kind) << "looked at, not listed";
    EXPECT_EQ(handle_->ListedAsRegularFile(c.name), c.listedRegular);
    EXPECT_FALSE(unlisted->ListedAsRegularFile(c.name));
  }
}

TEST_F(FolderListing, AListedFileReplacedSinceIsLookedAtBeforeItIsOpened) {
  SystemFile file;
  ASSERT_TRUE(file.OpenAt(*handle_, "file.bin", true).Opened());
  EXPECT_EQ(file.Size(), 5u);
  file.Close();

  // A link to the pipe in the listed file's place is not followed into an
  // opening of the pipe, nor is the pipe itself opened: a writer waiting for a
  // reader stays waiting. A link to a regular file is followed, as for any path.
  const std::string pipe = (folder_.Path() / "pipe").string();
  std::future<int> writer = std::async(std::launch::async, [&pipe] { return ::open(pipe.c_str(), O_WRONLY); });
  // Time for the writer to block in its opening, waiting for a reader.
  ASSERT_EQ(writer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  fs::remove(folder_.Path() / "file.bin");
  fs::create_symlink("pipe", folder_.Path() / "file.bin");
  EXPECT_EQ(file.OpenAt(*handle_, "file.bin", true).error, OpenError::NotRegularFile);
  EXPECT_EQ(file.OpenAt(*handle_, "pipe", true).error, OpenError::NotRegularFile);
  EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout) << "the pipe was opened";
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);  // lets the writer go
  ASSERT_GE(reader, 0);
  const int written = writer.get();
  ASSERT_GE(written, 0);
  ::close(written);
  ::close(reader);
  fs::remove(folder_.Path() / "file.bin");
  folder_.WriteBytes("target.bin", {'M', 'Z'});
  fs::create_symlink("target.bin", folder_.Path() / "file.bin");
  ASSERT_TRUE(file.OpenAt(*handle_, "file.bin", true).Opened());
  EXPECT_EQ(file.Size(), 2u);
  file.Close();
  fs::remove(folder_.Path() / "file.bin");
  EXPECT_EQ(file.OpenAt(*handle_, "file.bin", true).error, OpenError::NotFound);
}

}  // namespace
}  // namespace brasq
