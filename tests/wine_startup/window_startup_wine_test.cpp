// Start-up and close of the real window on the real registry: the verb, the
// remembered placement, the topmost flag and the command line.
#include <gtest/gtest.h>

#include "tests/fixtures/fixture_folder.h"
#include "tests/wine_startup/registry_probe.h"
#include "tests/wine_startup/started_window.h"
#include "ui/load_message.h"

namespace brasq {
namespace {

using namespace brasq::testing;
using fixtures::FixtureFolder;

// A window's outer rectangle as corner and size, comparable and printable.
struct Place {
  long left, top, width, height;
  friend bool operator==(const Place&, const Place&) = default;
  friend void PrintTo(const Place& place, std::ostream* out) {
    *out << "(" << place.left << ", " << place.top << ") " << place.width << " x " << place.height;
  }
};

Place PlaceOf(const RECT& rect) { return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top}; }

void MoveTo(HWND window, const RECT& rect) {
  ::SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

class WindowStartupTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearProgramRegistry(); }
  void TearDown() override { ClearProgramRegistry(); }

  // Where a first start puts the window: its corner centres the window at its
  // created size, and the default size of 9000 x 6000 twips goes from there.
  // The corner may lie half a pixel off the centre; it is rounded to a pixel.
  static void ExpectDefaultPlace(HWND window) {
    const Place created = PlaceOf(CreationOuterRect());
    RECT outer{};
    ::GetWindowRect(window, &outer);
    const Place place = PlaceOf(outer);
    EXPECT_NEAR(place.left, (::GetSystemMetrics(SM_CXSCREEN) - created.width) / 2.0, 0.5);
    EXPECT_NEAR(place.top, (::GetSystemMetrics(SM_CYSCREEN) - created.height) / 2.0, 0.5);
    EXPECT_EQ(place.width, PixelsAt(window, 9000));
    EXPECT_EQ(place.height, PixelsAt(window, 6000));
  }
};

TEST_F(WindowStartupTest, FirstStartRegistersTheVerbThenShowsTheTopmostWindowAtTheDefaultPlace) {
  StartedWindow started;
  for (const wchar_t* fileClass : kFileClasses) ExpectVerbRegistered(fileClass, OwnModulePath());
  EXPECT_EQ(ReadSettingValue(L"AssocMenu"), L"True");

  EXPECT_TRUE(::IsWindowVisible(started.Handle()));
  EXPECT_TRUE(::GetWindowLongPtrW(started.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(::IsZoomed(started.Handle()));
  ExpectDefaultPlace(started.Handle());
}

TEST_F(WindowStartupTest, CloseAndStartAgainRestoresPositionAndSize) {
  const RECT moved{123, 77, 123 + 700, 77 + 450};
  {
    StartedWindow first;
    MoveTo(first.Handle(), moved);
    first.Close();
  }
  // 15 twips a pixel at 96 DPI.
  EXPECT_EQ(ReadSettingValue(L"WindowState"), L"0");
  EXPECT_EQ(ReadSettingValue(L"Left"), L"1845");
  EXPECT_EQ(ReadSettingValue(L"Top"), L"1155");
  EXPECT_EQ(ReadSettingValue(L"Width"), L"10500");
  EXPECT_EQ(ReadSettingValue(L"Height"), L"6750");

  StartedWindow second;
  EXPECT_EQ(PlaceOf(second.Outer()), PlaceOf(moved));
  EXPECT_FALSE(::IsZoomed(second.Handle()));
}

TEST_F(WindowStartupTest, MaximizedCloseOpensMaximizedAndRestoresToTheCreationSizeAtTheStoredCorner) {
  RECT maximized{};
  {
    StartedWindow first;
    MoveTo(first.Handle(), {40, 30, 40 + 700, 30 + 450});
    ::ShowWindow(first.Handle(), SW_MAXIMIZE);
    ASSERT_TRUE(::IsZoomed(first.Handle()));
    maximized = first.Outer();
    first.Close();
  }
  EXPECT_EQ(ReadSettingValue(L"WindowState"), L"2");
  // A maximized window writes what it reports while maximized.
  EXPECT_EQ(ReadSettingValue(L"Left"), std::to_wstring(maximized.left * 15));
  EXPECT_EQ(ReadSettingValue(L"Width"), std::to_wstring((maximized.right - maximized.left) * 15));

  StartedWindow second;
  EXPECT_TRUE(::IsWindowVisible(second.Handle()));
  EXPECT_TRUE(::IsZoomed(second.Handle()));
  // Width and Height were not applied: the normal size is the one it was created with.
  ::ShowWindow(second.Handle(), SW_RESTORE);
  const RECT created = CreationOuterRect();
  EXPECT_EQ(PlaceOf(second.Outer()),
            (Place{maximized.left, maximized.top, created.right - created.left, created.bottom - created.top}));
}

TEST_F(WindowStartupTest, MinimizedCloseWritesOnlyTheStateAndTheNextStartIsNormal) {
  const RECT placed{200, 100, 200 + 640, 100 + 420};
  {
    StartedWindow first;
    MoveTo(first.Handle(), placed);
    first.Close();
  }
  {
    StartedWindow second;
    ::ShowWindow(second.Handle(), SW_MINIMIZE);
    ASSERT_TRUE(::IsIconic(second.Handle()));
    second.Close();
  }
  EXPECT_EQ(ReadSettingValue(L"WindowState"), L"1");
  EXPECT_EQ(ReadSettingValue(L"Left"), L"3000");
  EXPECT_EQ(ReadSettingValue(L"Width"), L"9600");

  StartedWindow third;
  EXPECT_FALSE(::IsIconic(third.Handle()));
  EXPECT_FALSE(::IsZoomed(third.Handle()));
  EXPECT_EQ(PlaceOf(third.Outer()), PlaceOf(placed));
}

TEST_F(WindowStartupTest, GarbageInStoredValuesCountsAsAbsent) {
  WriteSettingValue(L"AssocMenu", L"yes");
  WriteSettingValue(L"WindowState", L"maximized");
  WriteSettingValue(L"Left", L"abc");
  WriteSettingValue(L"Top", L"");
  WriteSettingValue(L"Width", L"1e4");
  WriteSettingValue(L"Height", L"12 34");

  StartedWindow started;
  // AssocMenu read as false: the verb is registered again.
  ExpectVerbRegistered(L"ocxfile", OwnModulePath());
  EXPECT_EQ(ReadSettingValue(L"AssocMenu"), L"True");
  EXPECT_FALSE(::IsZoomed(started.Handle()));
  ExpectDefaultPlace(started.Handle());
}

class CommandLineStartupTest : public WindowStartupTest {
 protected:
  // A folder outside the ANSI code page and with spaces, as a user may have.
  FixtureFolder folder{L"brasq start ελ工具"};
};

TEST_F(CommandLineStartupTest, QuotedPathLoadsIntoTheList) {
  const std::wstring image = folder.WriteImage(L"two declares.exe", {{"kernel32", "Sleep"}, {"user32", "MessageBeep"}});
  StartedWindow started(L"  \"" + image + L"\"  ");

  using Rows = std::vector<std::pair<std::wstring, std::wstring>>;
  EXPECT_EQ(started.Rows(), (Rows{{L"Sleep", L"kernel32.dll"}, {L"MessageBeep", L"user32.dll"}}));
  EXPECT_EQ(started.Panel(2), image);
  EXPECT_TRUE(started.messages.shown.empty());
}

TEST_F(CommandLineStartupTest, SpacesOnlyLoadNothing) {
  StartedWindow started(L"     ");
  EXPECT_TRUE(::IsWindowVisible(started.Handle()));
  EXPECT_TRUE(started.Rows().empty());
  EXPECT_EQ(started.Panel(2), L"");
  EXPECT_TRUE(started.messages.shown.empty());
}

TEST_F(CommandLineStartupTest, RejectedFileShowsItsMessageOverTheVisibleWindowAndLeavesTheListEmpty) {
  StartedWindow started(folder.WriteOther(L"not vb.exe"));
  ASSERT_EQ(started.messages.shown.size(), 1u);
  EXPECT_EQ(started.messages.shown[0].text, kFormatMessage);
  EXPECT_TRUE(started.messages.shown[0].windowVisible);
  EXPECT_TRUE(started.Rows().empty());
  EXPECT_EQ(started.Panel(2), L"");
}

}  // namespace
}  // namespace brasq
