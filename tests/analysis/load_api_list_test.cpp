/*
 * Tests loading a declared-import list from real files that each test writes into its own scratch
 * folder, from a sample program the fixture builder makes. Each test loads a path through
 * AnalysisState::LoadAPIList and then checks the recorded path, the list and the current file
 * object. A load that is rejected or fails must leave the earlier result in place, and a load
 * reads without writing. The walk must read through the same open reader that validation checked.
 * Some checks depend on the platform: one opening per load on Linux, and on Windows the spelling
 * of names, hidden files and sharing violations.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "analysis/api_list.h"
#include "analysis/strip_quotes.h"
#include "tests/analysis/in_memory.h"

#include "analysis/check_vb_image.h"
#include "analysis/declared_imports.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/scoped_handles.h"
#endif
#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace brasq {
namespace {

namespace fs = std::filesystem;
using fixtures::BuildVBImage;
using testing::Entry;

// Gives every test an empty folder of its own and a fresh AnalysisState; tests write their files
// there and load them through state_.
class LoadAPIListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name joins the run's random seed with the test's name, so two tests of one run never
    // share a folder; remove_all first clears anything a run with the same seed left behind.
    dir_ =
        fs::temp_directory_path() / ("brasq-load-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                     "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
#ifdef _WIN32
    // Windows only: every file gets normal attributes back before removal, undoing what tests such
    // as HiddenAndSystemFilesLoad set.
    for (const auto& entry : fs::directory_iterator(dir_)) {
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
#endif
    fs::remove_all(dir_);
  }

  // Binary mode keeps each byte as given, and an empty vector gives an empty file; the native path
  // returned is the form LoadAPIList takes.
  PathText Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.native();
  }
  // The sample program's list has five entries, with MessageBoxA from user32.dll at index 1, which
  // several tests below rely on.
  PathText Sample(const std::string& name = "sample.exe") {
    return Write(name, BuildVBImage(fixtures::SampleProgramOptions()).bytes);
  }
  // Wraps a path in double quotes, as a path given on a command line may be.
  static PathText Quoted(const PathText& path) { return PathChar('"') + path + PathChar('"'); }

  // Codes are compared by their names, so a mismatch prints readable names and the reason's
  // detail; the ASSERT stops before the code is read when there is no reason.
  static void ExpectNotLoaded(const LoadOutcome& outcome, LoadStatus status, ReasonCode code) {
    EXPECT_EQ(outcome.status, status);
    ASSERT_TRUE(outcome.reason);
    EXPECT_EQ(ReasonCodeName(outcome.reason->code), ReasonCodeName(code)) << outcome.reason->detail;
  }

  fs::path dir_;
  AnalysisState state_;
};

// The lambda takes its text by value, strips it and returns the copy, so it serves narrow and wide
// strings alike. Only the ASCII double quote goes: spaces, single quotes and the typographic
// quotes U+201C and U+201D stay.
TEST(StripQuotes, RemovesEveryDoubleQuoteAndNothingElse) {
  const auto stripped = [](auto text) {
    StripQuotes(text);
    return text;
  };
  EXPECT_EQ(stripped(std::string("\"C:\\a b\\x.exe\"")), "C:\\a b\\x.exe");
  EXPECT_EQ(stripped(std::string("a\"b\"\"c")), "abc");
  EXPECT_EQ(stripped(std::string("  'x' ")), "  'x' ");
  EXPECT_EQ(stripped(std::wstring(L"\u201Cx\u201D\"")), L"\u201Cx\u201D");
}

TEST_F(LoadAPIListTest, LoadsAValidImageAndRecordsThePath) {
  const PathText path = Sample();
  const LoadOutcome outcome = state_.LoadAPIList(path);
  ASSERT_TRUE(outcome.IsLoaded());
  EXPECT_FALSE(outcome.reason);
  EXPECT_EQ(state_.LoadedPath(), path);
  ASSERT_EQ(state_.APIList().size(), 5u);
  EXPECT_EQ(state_.APIList()[1], Entry(u"user32.dll", u"MessageBoxA"));
  ASSERT_NE(state_.CurrentFile(), nullptr);
  EXPECT_EQ(state_.CurrentFile()->Filename(), path);
  EXPECT_EQ(state_.CurrentFile()->ShortFileName(), fs::path(path).filename().native());

  // The same file again gives the same list.
  const APIEntries first = state_.APIList();
  // A second load of the same file replaces the list with an equal one rather than appending to
  // it.
  ASSERT_TRUE(state_.LoadAPIList(path).IsLoaded());
  EXPECT_EQ(state_.APIList(), first);
}

TEST_F(LoadAPIListTest, QuotesAreRemovedFromThePath) {
  const PathText path = Sample("with space.exe");
  ASSERT_TRUE(state_.LoadAPIList(Quoted(path)).IsLoaded());
  EXPECT_EQ(state_.LoadedPath(), path);

  PathText inner = path;
  // Puts a quote just before ".exe", giving "with space\".exe"; stripping it still names the same
  // file, so quotes are removed anywhere in the path, not only at its ends.
  inner.insert(inner.size() - 4, 1, PathChar('"'));
  ASSERT_TRUE(state_.LoadAPIList(inner).IsLoaded());
  EXPECT_EQ(state_.LoadedPath(), path);
}

TEST_F(LoadAPIListTest, RejectedAndFailedLoadsLeaveTheStateAlone) {
  const PathText good = Sample();
  ASSERT_TRUE(state_.LoadAPIList(good).IsLoaded());

  fixtures::VBImageOptions tooMany = fixtures::SampleProgramOptions();
  // 40,000 externals give an image that passes validation but fails in the walk; it is used after
  // the loop.
  tooMany.externalCount = 40'000;
  struct Case {
    PathText path;
    LoadStatus status;
    ReasonCode code;
  };
  // The text and empty files are read and rejected as no MZ image, while the others fail before
  // any byte is read; a case that cannot be read is Unreadable, not Rejected.
  const Case cases[] = {
      {Write("notes.txt", {'h', 'e', 'l', 'l', 'o'}), LoadStatus::Rejected, ReasonCode::NoMz},
      {Write("empty.exe", {}), LoadStatus::Rejected, ReasonCode::NoMz},
      {(dir_ / "missing.exe").native(), LoadStatus::Unreadable, ReasonCode::NotFound},
      {dir_.native(), LoadStatus::Unreadable, ReasonCode::NotRegularFile},
      {PathText(), LoadStatus::Unreadable, ReasonCode::InvalidPath},
      // A NUL must not cut the path short to the good file's name.
      {good + PathChar(0) + PathChar('x'), LoadStatus::Unreadable, ReasonCode::InvalidPath},
  };
  for (const Case& c : cases) {
    // After each failure the loaded path, the five-entry list and the file object all still belong
    // to the good file.
    ExpectNotLoaded(state_.LoadAPIList(c.path), c.status, c.code);
    EXPECT_EQ(state_.LoadedPath(), good);
    EXPECT_EQ(state_.APIList().size(), 5u);
    // Validation never replaces the file object.
    ASSERT_NE(state_.CurrentFile(), nullptr);
    EXPECT_EQ(state_.CurrentFile()->Filename(), good);
  }
  // Loading a path that does not exist must not create the file.
  EXPECT_FALSE(fs::exists(dir_ / "missing.exe"));

  // A walk that fails after validation leaves a new file object, its file closed.
  ExpectNotLoaded(state_.LoadAPIList(Write("toomany.exe", BuildVBImage(tooMany).bytes)), LoadStatus::Unreadable,
                  ReasonCode::ExternalCountOutOfRange);
  // The new file object belongs to toomany.exe, yet the loaded path and list stay those of the
  // good file.
  EXPECT_EQ(state_.LoadedPath(), good);
  ASSERT_NE(state_.CurrentFile(), nullptr);
  EXPECT_NE(state_.CurrentFile()->Filename(), good);
}

TEST_F(LoadAPIListTest, ReadsWithoutChangingTheFile) {
  const PathText path = Sample();
  const auto before = fs::last_write_time(path);
  std::ifstream in(fs::path(path), std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  in.close();
  // Waits so that a write during the load would show as a later last-write time than the one saved
  // before.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));

  ASSERT_TRUE(state_.LoadAPIList(path).IsLoaded());

  std::ifstream again(fs::path(path), std::ios::binary);
  EXPECT_EQ(std::vector<char>((std::istreambuf_iterator<char>(again)), {}), bytes);
  EXPECT_EQ(fs::last_write_time(path), before);
  // The folder still holds only the sample: the load leaves no temporary or side file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// The walk reads through the reader that validation read: a file put in the
// path's place after validation changes nothing (on Windows the deny-write
// opening keeps it from being replaced at all).
TEST_F(LoadAPIListTest, TheWalkReadsTheFileThatWasValidated) {
  const PathText path = Sample("checked.exe");
  fixtures::VBImageOptions swapped;
  swapped.declares = {{"evil", "Swapped"}};
  const PathText other = Write("other.exe", BuildVBImage(swapped).bytes);

  ImageFile reader;
  reader.Open(path);
  const Validation validation = CheckVBImage(reader);
  ASSERT_TRUE(validation);
  std::error_code replaced;
  // Puts a different image, one declaring "Swapped", in place of the validated file while the
  // reader still holds it open.
  fs::rename(other, path, replaced);
#ifdef _WIN32
  EXPECT_TRUE(replaced) << "a file open for a load could be replaced";
#else
  ASSERT_FALSE(replaced) << replaced.message();
#endif
  // The file object is built from the reader that is already open, so ReadDeclaredImports walks
  // the validated bytes and finds the sample's five entries, not the swapped image's entry.
  clsFile file(reader, path, reader.OwnName(path));
  APIEntries list;
  ReadDeclaredImports(*file.FileNumber(), *validation, list);
  file.Close();
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[1], Entry(u"user32.dll", u"MessageBoxA"));
}

#ifdef __linux__
TEST_F(LoadAPIListTest, OpensTheFileOncePerLoad) {
  const PathText path = Sample();
  // Non-blocking, so the read loop below ends once the queued events are drained instead of
  // waiting for more.
  const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(events, 0);
  ASSERT_GE(::inotify_add_watch(events, path.c_str(), IN_OPEN | IN_CLOSE), 0);
  ASSERT_TRUE(state_.LoadAPIList(path).IsLoaded());

  int opened = 0, closed = 0;
  alignas(inotify_event) char buffer[4096];
  // Each event is a fixed header followed by a name of event->len bytes, so the cursor moves past
  // both.
  for (ssize_t got; (got = ::read(events, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      opened += (event->mask & IN_OPEN) != 0;
      closed += (event->mask & IN_CLOSE) != 0;
      at += sizeof(inotify_event) + event->len;
    }
  }
  ::close(events);
  // One open and one close in all: validation and the walk share a single opening of the file.
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(closed, 1);
}
#endif

#ifdef _WIN32
TEST_F(LoadAPIListTest, ShortFileNameIsSpelledAsTheFolderSpellsIt) {
  const PathText path = Sample("Mixed.EXE");
  // Loads through a lower-case spelling, which Windows matches without regard to case; the short
  // name must still come back as "Mixed.EXE", as the folder spells it.
  ASSERT_TRUE(state_.LoadAPIList((dir_ / "mixed.exe").native()).IsLoaded());
  EXPECT_EQ(state_.CurrentFile()->ShortFileName(), L"Mixed.EXE");
}
#endif

TEST_F(LoadAPIListTest, HiddenAndSystemFilesLoad) {
#ifdef _WIN32
  const PathText path = Sample("hidden.exe");
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
#else
  // On POSIX systems a leading dot is what marks a file as hidden.
  const PathText path = Sample(".hidden.exe");
#endif
  ASSERT_TRUE(state_.LoadAPIList(path).IsLoaded());
  EXPECT_EQ(state_.CurrentFile()->ShortFileName(), fs::path(path).filename().native());
}

#ifdef _WIN32
TEST_F(LoadAPIListTest, FileHeldOpenForWritingFailsToOpen) {
  const PathText path = Sample();
  // Another handle holds the file open for writing and shares both reading and writing; the load's
  // own opening is expected to refuse this with a sharing violation.
  ScopedHandle writer(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(writer);
  const LoadOutcome outcome = state_.LoadAPIList(path);
  // The writer is closed before the checks, so a failing assertion cannot leave the file held open
  // when TearDown removes the folder.
  writer.Reset();
  ExpectNotLoaded(outcome, LoadStatus::Unreadable, ReasonCode::SharingViolation);
}
#endif

}  // namespace
}  // namespace brasq
