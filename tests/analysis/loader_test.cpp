#include "analysis/loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "analysis/validation.h"
#include "analysis/declare_table.h"
#include "platform/folder_handle.h"
#include "tests/analysis/in_memory.h"
#include "tests/fixtures/fixture_folder.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/scoped_handles.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/inotify.h>
#endif

namespace brasq {
namespace {

namespace fs = std::filesystem;
using fixtures::BuildVbImage;
using testing::Declares;
using testing::Entry;

// A file name as the system spells it.
PathText Native(const char* name) { return fs::path(name).native(); }

class LoaderTest : public ::testing::Test {
 protected:
  PathText Sample(const std::string& name = "sample.exe") const {
    return folder_.WriteBytes(name, BuildVbImage(fixtures::SampleProgramOptions()).bytes);
  }

  static void ExpectNotLoaded(const LoadResult& result, LoadStatus status, ReasonCode code) {
    EXPECT_EQ(result.status, status);
    EXPECT_TRUE(result.declares.empty());
    ASSERT_TRUE(result.reason);
    EXPECT_EQ(ReasonCodeName(result.reason->code), ReasonCodeName(code)) << result.reason->detail;
  }

  const fixtures::FixtureFolder folder_{"brasq-load"};
  Loader loader_;
};

TEST_F(LoaderTest, LoadsAValidImage) {
  const PathText path = Sample();
  const LoadResult result = loader_.Load(path);
  ASSERT_TRUE(result.IsLoaded());
  EXPECT_FALSE(result.reason);
  ASSERT_EQ(result.declares.size(), 5u);
  EXPECT_EQ(result.declares[1], Entry("user32.dll", "MessageBoxA"));

  // The same file again gives the same list (views into the storage the
  // loader reuses, so the first list is kept as text).
  std::vector<std::string> first;
  for (const Declare& declare : result.declares) first.push_back(std::string(declare.library) + "!" + std::string(declare.function));
  const LoadResult again = loader_.Load(path);
  ASSERT_TRUE(again.IsLoaded());
  std::vector<std::string> second;
  for (const Declare& declare : again.declares) second.push_back(std::string(declare.library) + "!" + std::string(declare.function));
  EXPECT_EQ(second, first);
}

// Images that load give the same declares from memory as from their file.
TEST_F(LoaderTest, BothRoadsGiveTheSameDeclares) {
  fixtures::VbImageOptions library = fixtures::SampleProgramOptions();
  library.kind = fixtures::ImageKind::Library;
  fixtures::VbImageOptions odd;
  odd.declares = {{"KERNEL32", "Get\x01Tick"}, {"", ""}, {"lib.drv", "\xE9t\xE9"}, {"x", std::nullopt}};
  for (const fixtures::VbImageOptions& options : {fixtures::SampleProgramOptions(), library, odd}) {
    const fixtures::VbImage image = BuildVbImage(options);
    Loader fromMemory;
    const LoadResult memory = fromMemory.Load(image.bytes);
    const LoadResult file = loader_.Load(folder_.WriteBytes("image.exe", image.bytes));
    ASSERT_TRUE(file.IsLoaded());
    ASSERT_TRUE(memory.IsLoaded());
    EXPECT_EQ(Declares(file.declares.begin(), file.declares.end()),
              Declares(memory.declares.begin(), memory.declares.end()));
  }
}

// With digests asked for, every load of a file that opens has those of its
// bytes, whatever the load came to; a file that cannot be opened has none.
TEST_F(LoaderTest, DigestsAreOfTheWholeFileWhenAsked) {
  fixtures::VbImageOptions spread = fixtures::SampleProgramOptions();
  spread.spread = fixtures::Spread{70'000, 3'000, 5'000, 100'000, 9'000};
  fixtures::VbImage damaged = BuildVbImage(fixtures::SampleProgramOptions());
  damaged.PokeU32(damaged.entryStubAt + 1, 0x1000);
  const std::pair<const char*, std::vector<std::uint8_t>> files[] = {
      {"sample.exe", BuildVbImage(fixtures::SampleProgramOptions()).bytes},
      {"spread.exe", BuildVbImage(spread).bytes},
      {"damaged.exe", damaged.bytes},
      {"notes.txt", {'h', 'i'}},
      {"empty.exe", {}},
  };
  EXPECT_FALSE(loader_.Digests()) << "none before a load";
  loader_.Load(Sample());
  EXPECT_FALSE(loader_.Digests()) << "none unless asked for";
  loader_.TakeDigests(true);
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    loader_.Load(folder_.WriteBytes(name, bytes));
    ASSERT_TRUE(loader_.Digests());
    EXPECT_EQ(*loader_.Digests(), DigestsOf(bytes));
    Loader fromMemory;
    fromMemory.TakeDigests(true);
    fromMemory.Load(bytes);
    ASSERT_TRUE(fromMemory.Digests());
    EXPECT_EQ(*fromMemory.Digests(), DigestsOf(bytes));
  }
  loader_.Load((fs::path(folder_.Path()) / "missing.exe").native());
  EXPECT_FALSE(loader_.Digests()) << "a file that does not open has none";
  loader_.TakeDigests(false);
  loader_.Load(Sample());
  EXPECT_FALSE(loader_.Digests());
}

TEST_F(LoaderTest, ReadsBeyondTheDeclaresWhenAsked) {
  fixtures::VbImageOptions options = fixtures::SampleProgramOptions();
  options.project = fixtures::StoredProject{};
  options.project->name = "Client";
  options.imports = {"USER32.DLL", "MSVBVM60.DLL"};
  options.importedFunctions = {{{"SendMessageA"}}};
  const std::vector<std::uint8_t> bytes = BuildVbImage(options).bytes;
  const PathText path = folder_.WriteBytes("client.exe", bytes);

  ASSERT_TRUE(loader_.Load(path).IsLoaded());
  EXPECT_FALSE(loader_.Imports()) << "none unless asked for";
  EXPECT_FALSE(loader_.Project());
  loader_.ReadImports(true);
  ASSERT_TRUE(loader_.Load(path).IsLoaded());
  EXPECT_TRUE(loader_.Imports());
  EXPECT_FALSE(loader_.Project()) << "each part only when asked for";
  loader_.ReadImports(false);
  loader_.ReadProject(true);
  ASSERT_TRUE(loader_.Load(path).IsLoaded());
  EXPECT_FALSE(loader_.Imports());
  EXPECT_TRUE(loader_.Project());
  loader_.ReadImports(true);
  const LoadResult result = loader_.Load(path);
  ASSERT_TRUE(result.IsLoaded());
  EXPECT_EQ(result.declares.size(), 5u) << "the declares as without";
  ASSERT_TRUE(loader_.Imports());
  EXPECT_EQ(loader_.Imports()->imports, (std::vector<PeImport>{{"USER32.DLL", "SendMessageA", {}}}));
  ASSERT_TRUE(loader_.Project());
  EXPECT_EQ(loader_.Project()->name, "Client");
  Loader fromMemory;
  fromMemory.ReadImports(true);
  fromMemory.ReadProject(true);
  ASSERT_TRUE(fromMemory.Load(bytes).IsLoaded());
  EXPECT_EQ(fromMemory.Project(), loader_.Project()) << "a file and its bytes give the same";

  // A load that does not succeed, by either road, leaves none from the last.
  EXPECT_FALSE(loader_.Load(folder_.WriteBytes("notes.txt", std::vector<std::uint8_t>{'h', 'i'})).IsLoaded());
  EXPECT_FALSE(loader_.Imports());
  EXPECT_FALSE(loader_.Project());
  ASSERT_TRUE(loader_.Load(path).IsLoaded());
  EXPECT_FALSE(loader_.Load((fs::path(folder_.Path()) / "missing.exe").native()).IsLoaded());
  EXPECT_FALSE(loader_.Imports());
  EXPECT_FALSE(loader_.Project());
}

// An opened file that says it changed after the opening, as one written to
// meanwhile does.
class ChangedSource final : public ByteSource {
 public:
  explicit ChangedSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), bytes_.size() - offset));
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), count, buffer.begin());
    return static_cast<std::int64_t>(count);
  }
  bool Unchanged() const override { return false; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// With digests asked for, a file whose bytes were not those of the opening is
// no load: no digests, no rows, and the reason; without, it loads as it is.
TEST_F(LoaderTest, AFileThatChangedWhileReadForItsDigestsIsNoLoad) {
  ChangedSource changed(BuildVbImage(fixtures::SampleProgramOptions()).bytes);
  EXPECT_TRUE(loader_.Load(changed).IsLoaded());
  loader_.TakeDigests(true);
  const LoadResult result = loader_.Load(changed);
  ExpectNotLoaded(result, LoadStatus::Error, ReasonCode::ReadFailed);
  EXPECT_EQ(result.reason->detail,
            "the file changed while it was read (its size or time of last change); its digests are not given");
  EXPECT_FALSE(loader_.Digests());
#ifdef __linux__
  // The files of /proc give their size as 0 and hold bytes all the same.
  const LoadResult proc = loader_.Load(PathText("/proc/self/status"));
  ExpectNotLoaded(proc, LoadStatus::Error, ReasonCode::ReadFailed);
  EXPECT_NE(proc.reason->detail.find("as the files of /proc do"), std::string::npos) << proc.reason->detail;
  EXPECT_FALSE(loader_.Digests());
#endif
}

TEST_F(LoaderTest, ThePathIsOpenedExactlyAsGiven) {
  // Quotes are a front end's business: here they are part of the name.
  const PathText path = Sample("with space.exe");
  ExpectNotLoaded(loader_.Load(PathChar('"') + path + PathChar('"')), LoadStatus::Error, ReasonCode::NotFound);
}

TEST_F(LoaderTest, LoadsThatDoNotSucceedSayWhy) {
  const PathText good = Sample();
  fixtures::VbImageOptions tooMany = fixtures::SampleProgramOptions();
  tooMany.externalCount = 40'000;
  struct Case {
    PathText path;
    LoadStatus status;
    ReasonCode code;
  };
  const Case cases[] = {
      {folder_.WriteBytes("notes.txt", {'h', 'e', 'l', 'l', 'o'}), LoadStatus::Rejected, ReasonCode::NoMz},
      {folder_.WriteBytes("empty.exe", {}), LoadStatus::Rejected, ReasonCode::NoMz},
      {(folder_.Path() / "missing.exe").native(), LoadStatus::Error, ReasonCode::NotFound},
      {folder_.Path().native(), LoadStatus::Error, ReasonCode::NotRegularFile},
      {PathText(), LoadStatus::Error, ReasonCode::InvalidPath},
      // A NUL must not cut the path short to the good file's name.
      {good + PathChar(0) + PathChar('x'), LoadStatus::Error, ReasonCode::InvalidPath},
      // The walk fails after validation passed.
      {folder_.WriteBytes("toomany.exe", BuildVbImage(tooMany).bytes), LoadStatus::Error,
       ReasonCode::ExternalCountOutOfRange},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(loader_.Load(good).IsLoaded());
    ExpectNotLoaded(loader_.Load(c.path), c.status, c.code);
  }
  EXPECT_FALSE(fs::exists(folder_.Path() / "missing.exe"));
}

// A file named inside an opened folder is opened through the folder: it loads
// as by its path, is refused for the same reasons, and stays the folder's own
// file wherever the folder has moved since it was opened.
TEST_F(LoaderTest, AFileInsideAnOpenedFolderLoadsThroughTheFolder) {
  fs::create_directories(folder_.Path() / "inner" / "sub");
  Sample("inner/sample.exe");
  folder_.WriteBytes("inner/notes.txt", {'h', 'e', 'l', 'l', 'o'});
  std::error_code error;
  const std::shared_ptr<const FolderHandle> inner = FolderHandle::Open((folder_.Path() / "inner").native(), error);
  ASSERT_TRUE(inner) << error.message();
#ifndef _WIN32
  // The folder's old path now leads to a sample.exe that is no image.
  fs::rename(folder_.Path() / "inner", folder_.Path() / "moved");
  fs::create_directory(folder_.Path() / "inner");
  folder_.WriteBytes("inner/sample.exe", {'h', 'e', 'l', 'l', 'o'});
#endif

  const LoadResult loaded = loader_.Load(*inner, Native("sample.exe"));
  ASSERT_TRUE(loaded.IsLoaded());
  EXPECT_EQ(loaded.declares.size(), 5u);
  struct Case {
    PathText name;
    LoadStatus status;
    ReasonCode code;
  };
  const Case cases[] = {
      {Native("notes.txt"), LoadStatus::Rejected, ReasonCode::NoMz},
      {Native("missing.exe"), LoadStatus::Error, ReasonCode::NotFound},
      {Native("sub"), LoadStatus::Error, ReasonCode::NotRegularFile},
      {PathText(), LoadStatus::Error, ReasonCode::InvalidPath},
      {Native("sample.exe") + PathChar(0) + PathChar('x'), LoadStatus::Error, ReasonCode::InvalidPath},
  };
  for (const Case& c : cases) ExpectNotLoaded(loader_.Load(*inner, c.name), c.status, c.code);
}

TEST_F(LoaderTest, ReadsWithoutChangingTheFile) {
  const PathText path = Sample();
  const auto before = fs::last_write_time(path);
  std::ifstream in(fs::path(path), std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  in.close();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  ASSERT_TRUE(loader_.Load(path).IsLoaded());

  std::ifstream again(fs::path(path), std::ios::binary);
  EXPECT_EQ(std::vector<char>((std::istreambuf_iterator<char>(again)), {}), bytes);
  EXPECT_EQ(fs::last_write_time(path), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()), 1);
}

// The walk reads through the reader that validation read: a file put in the
// path's place after validation changes nothing (on Windows the deny-write
// opening keeps it from being replaced at all).
TEST_F(LoaderTest, TheWalkReadsTheFileThatWasValidated) {
  const PathText path = Sample("checked.exe");
  fixtures::VbImageOptions swapped;
  swapped.declares = {{"evil", "Swapped"}};
  const PathText other = folder_.WriteBytes("other.exe", BuildVbImage(swapped).bytes);

  ImageReader reader;
  reader.Open(path);
  const Validation validation = Validate(reader);
  ASSERT_TRUE(validation);
  std::error_code replaced;
  fs::rename(other, path, replaced);
#ifdef _WIN32
  EXPECT_TRUE(replaced) << "a file open for a load could be replaced";
#else
  ASSERT_FALSE(replaced) << replaced.message();
#endif
  BlockVector<Declare> declares;
  NamePool names;
  ReadDeclareTable(reader, *validation, declares, names);
  reader.Close();
  ASSERT_EQ(declares.size(), 5u);
  EXPECT_EQ(declares[1], Entry("user32.dll", "MessageBoxA"));
}

// Another process may truncate the file while it is read (nothing forbids it
// on POSIX): the load fails rather than list names read from nothing.
TEST_F(LoaderTest, AFileCutShortWhileItIsReadFailsTheRead) {
#ifdef _WIN32
  GTEST_SKIP() << "the deny-write opening keeps others from changing the file";
#else
  std::vector<std::uint8_t> bytes(300'000, 'x');
  const PathText path = folder_.WriteBytes("shrinking.exe", bytes);
  ImageReader reader;
  reader.Open(path);
  EXPECT_EQ(reader.ReadU8(0), 'x');
  fs::resize_file(path, 100'000);
  try {
    reader.ReadU8(200'000);
    ADD_FAILURE() << "a byte past the new end was read";
  } catch (const ImageReadError& error) {
    EXPECT_EQ(error.Reason().code, ReasonCode::ReadFailed);
    EXPECT_NE(error.Reason().detail.find("changed while it was read"), std::string::npos) << error.Reason().detail;
  }
#endif
}

#ifndef _WIN32
// Opening a FIFO for reading releases a writer blocked on it, so the load must
// refuse it without opening it.
TEST_F(LoaderTest, AFifoIsRefusedWithoutBeingOpened) {
  const fs::path fifo = folder_.Path() / "pipe.exe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> writerReleased = false;
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // blocks until a reader opens
    writerReleased = true;
    if (fd >= 0) ::close(fd);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ExpectNotLoaded(loader_.Load(fifo.native()), LoadStatus::Error, ReasonCode::NotRegularFile);
  std::error_code error;
  const std::shared_ptr<const FolderHandle> folder = FolderHandle::Open(folder_.Path().native(), error);
  ASSERT_TRUE(folder) << error.message();
  ExpectNotLoaded(loader_.Load(*folder, Native("pipe.exe")), LoadStatus::Error, ReasonCode::NotRegularFile);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(writerReleased) << "the load opened the FIFO";
  // Release the writer.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer.join();
  if (reader >= 0) ::close(reader);
}
#endif

#ifdef __linux__
TEST_F(LoaderTest, OpensTheFileOncePerLoad) {
  const PathText path = Sample();
  const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(events, 0);
  ASSERT_GE(::inotify_add_watch(events, path.c_str(), IN_OPEN | IN_CLOSE), 0);
  ASSERT_TRUE(loader_.Load(path).IsLoaded());

  int opened = 0, closed = 0;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t got; (got = ::read(events, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      opened += (event->mask & IN_OPEN) != 0;
      closed += (event->mask & IN_CLOSE) != 0;
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(events);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(closed, 1);
}
#endif

TEST_F(LoaderTest, HiddenAndSystemFilesLoad) {
#ifdef _WIN32
  const PathText path = Sample("hidden.exe");
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
#else
  const PathText path = Sample(".hidden.exe");
#endif
  const bool loaded = loader_.Load(path).IsLoaded();
#ifdef _WIN32
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
  EXPECT_TRUE(loaded);
}

// Names that share no bytes are held once, in storage that grows without
// copying, and a worker keeps little of a large load for the next one.
TEST_F(LoaderTest, MemoryFollowsTheDistinctNameBytes) {
  constexpr int kNames = 1024;
  constexpr std::size_t kNameBytes = 32'000;
  fixtures::VbImageOptions options;
  for (int i = 0; i < kNames; ++i) {
    std::string name(kNameBytes, static_cast<char>('a' + i % 26));
    name += std::to_string(i);
    options.declares.push_back({"lib.dll", std::move(name)});
  }
  const fixtures::VbImage image = BuildVbImage(options);
  const std::size_t distinct = kNames * kNameBytes;
  const LoadResult result = loader_.Load(image.bytes);
  ASSERT_TRUE(result.IsLoaded());
  ASSERT_EQ(result.declares.size(), static_cast<std::size_t>(kNames));
  EXPECT_LE(loader_.HeldBytes(), distinct + distinct / 10 + (2 << 20));

  ASSERT_TRUE(loader_.Load(Sample()).IsLoaded());
  EXPECT_LE(loader_.HeldBytes(), std::size_t{2} << 20);
}

#ifdef _WIN32
TEST_F(LoaderTest, FileHeldOpenForWritingFailsToOpen) {
  const PathText path = Sample();
  ScopedHandle writer(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(writer);
  const LoadResult result = loader_.Load(path);
  writer.Reset();
  ExpectNotLoaded(result, LoadStatus::Error, ReasonCode::SharingViolation);
}

TEST_F(LoaderTest, DevicesAreRefusedBeforeTheyAreOpened) {
  for (const wchar_t* path : {L"\\\\.\\pipe\\brasq-test", L"//./PhysicalDrive0", L"C:\\folder\\COM1.exe", L"nul",
                              L"CONOUT$", L"aux .txt"}) {
    ExpectNotLoaded(loader_.Load(PathView(path)), LoadStatus::Error, ReasonCode::NotRegularFile);
  }
  // Names that only begin like a device are files like any other.
  ExpectNotLoaded(loader_.Load((folder_.Path() / L"COM10.exe").native()), LoadStatus::Error,
                  ReasonCode::NotFound);
  EXPECT_TRUE(loader_.Load(Sample("console.exe")).IsLoaded());
}
#endif

}  // namespace
}  // namespace brasq
