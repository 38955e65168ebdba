/*
 * Drives SettingsStartup's Form_Load and Form_Unload over fakes that all append to the fake
 * registry's log, so the exact sequence of font, topmost, shell-menu registration, placement, show
 * and load can be checked. Form_Load registers the menus unless the stored AssocMenu reads as
 * true, then restores placement from the stored values or from defaults, shows the window, and
 * passes the trimmed command line to the load callback. Form_Unload writes the state and, unless
 * minimized, the placement. The round-trip tests chain an Unload's store into a later Load.
 */
#include "ui/settings_startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "shell/register_shell_menus.h"
#include "tests/shell/fake_registry.h"
#include "tests/shell/memory_settings_store.h"
#include "tests/ui/fixed_number_format.h"
#include "tests/ui/logging_window.h"
#include "tests/ui/path_literal.h"

namespace brasq {
namespace {

using testing::FakeRegistry;
using testing::FixedNumberFormat;
using testing::LoggingWindow;
using testing::MemorySettingsStore;
using testing::PathOf;
using Log = std::vector<std::string>;
using Settings = std::map<std::u16string, std::u16string>;

// One start-up or close over fakes that share one log: window calls, registry
// calls and loads in the order they happened.
struct Bench {
  // Stored values go under kConfigSection; the separator sets how numbers in the store are read
  // and written.
  explicit Bench(const Settings& stored = {}, std::u16string separator = u".") : numbers(std::move(separator)) {
    for (const auto& [key, text] : stored) settings.values[{std::u16string(kConfigSection), key}] = text;
  }

  void Load(std::u16string_view arguments = u"") {
    // Each call builds a fresh SettingsStartup, as a new start of the program would. The load
    // callback writes "load <path>" into the shared log so its place after "show" can be checked.
    SettingsStartup(settings, numbers, registry, PathOf(arguments)).Form_Load(window, [this](PathView path) {
      registry.log.push_back("load " + std::filesystem::path(path).string());
    });
  }
  void Unload() { SettingsStartup(settings, numbers, registry, PathText()).Form_Unload(window); }

  // The log from the first window placement on: what follows the registration.
  Log PlacementLog() const {
    Log tail;
    bool started = false;
    for (const std::string& entry : registry.log) {
      started = started || entry.starts_with("left ");
      if (started) tail.push_back(entry);
    }
    return tail;
  }

  // Registration is detected by any "setex " entry the fake registry logged.
  bool Registered() const {
    return std::any_of(registry.log.begin(), registry.log.end(),
                       [](const std::string& entry) { return entry.starts_with("setex "); });
  }

  FakeRegistry registry;
  LoggingWindow window{registry.log};
  MemorySettingsStore settings;
  FixedNumberFormat numbers;
};

TEST(FormLoadTest, FirstStartWithEmptyStoreRegistersThenPlacesThenShows) {
  Bench bench;
  bench.Load();

  // The registration as it runs on its own, spliced in after font and topmost.
  FakeRegistry reference;
  MemorySettingsStore referenceSettings;
  // A separate run of RegisterShellMenus gives the exact registry entries the start-up should
  // produce.
  RegisterShellMenus(reference, referenceSettings);
  Log expected = {"font MS Sans Serif 8", "topmost"};
  expected.insert(expected.end(), reference.log.begin(), reference.log.end());
  // The corner centres the window at its created size (8340 x 5430 on a
  // 15360 x 11520 screen); the default size is then applied from that corner.
  expected.insert(expected.end(), {"left 3510", "top 3045", "width 9000", "height 6000", "show"});
  EXPECT_EQ(bench.registry.log, expected);
  ASSERT_NE(bench.settings.Find(u"AssocMenu"), nullptr);
  // A registration that succeeds stores AssocMenu as "True".
  EXPECT_EQ(*bench.settings.Find(u"AssocMenu"), u"True");
}

TEST(FormLoadTest, NextStartWritesNothingToTheRegistry) {
  Bench first;
  first.Load();
  // The second start is given only the AssocMenu value the first start stored.
  Bench next(Settings{{u"AssocMenu", *first.settings.Find(u"AssocMenu")}});
  next.Load();
  EXPECT_FALSE(next.Registered());
  EXPECT_EQ(next.registry.log.front(), "font MS Sans Serif 8");
  // Nothing is written to the store either; AssocMenu is not written again.
  EXPECT_TRUE(next.settings.writes.empty());
}

TEST(FormLoadTest, FailedRegistrationIsRepeatedAtTheNextStart) {
  Bench first;
  // One failing setex on the ocxfile command is enough to keep AssocMenu from being stored.
  first.registry.Fail("setex", u"ocxfile\\shell\\Brasquellotherin\\command", 5);
  first.Load();
  EXPECT_EQ(first.settings.Find(u"AssocMenu"), nullptr);

  Bench next;  // the store as the first start left it: still no AssocMenu
  next.Load();
  // Because AssocMenu is still absent, the next start registers again and writes all three command
  // values.
  EXPECT_EQ(next.registry.commandValues.size(), 3u);
  EXPECT_NE(next.settings.Find(u"AssocMenu"), nullptr);
}

struct AssocMenuCase {
  std::u16string_view stored;
  bool registers;
};

TEST(FormLoadTest, AssocMenuReadsAsBooleanAndGarbageCountsAsAbsent) {
  const AssocMenuCase cases[] = {
      {u"True", false}, {u"False", true}, {u"-1", false}, {u"1", false},   {u"0", true},
      {u"0.5", false},  {u"yes", true},   {u"", true},    {u"true", true}, {u" True ", false},
  };
  for (const AssocMenuCase& c : cases) {
    SCOPED_TRACE(testing::Printable(c.stored));
    Bench bench(Settings{{u"AssocMenu", std::u16string(c.stored)}});
    bench.Load();
    EXPECT_EQ(bench.Registered(), c.registers);
  }
}

struct PlacementCase {
  const char* name;
  Settings stored;
  std::u16string separator;
  Log placement;  // from the first placement call on, "show" included
  friend void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }
};

class FormLoadPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(FormLoadPlacementTest, AppliesStoredPlacementOrDefaults) {
  Settings stored = GetParam().stored;
  // AssocMenu is forced to "True" so the placement cases never register.
  stored[u"AssocMenu"] = u"True";
  Bench bench(stored, GetParam().separator);
  bench.Load();
  EXPECT_EQ(bench.PlacementLog(), GetParam().placement);
}

// The stored placement that most cases start from, each value in plain whole twips.
const Settings kStored = {{u"Left", u"100"}, {u"Top", u"200"}, {u"Width", u"7000"}, {u"Height", u"5000"}};

Settings With(Settings base, const Settings& changes) {
  for (const auto& [key, text] : changes) base[key] = text;
  return base;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormLoadPlacementTest,
    ::testing::Values(
        PlacementCase{"Stored", kStored, u".", {"left 100", "top 200", "width 7000", "height 5000", "show"}},
        PlacementCase{"StoredNormalState",
                      With(kStored, {{u"WindowState", u"0"}}),
                      u".",
                      {"left 100", "top 200", "width 7000", "height 5000", "show"}},
        // Maximized: the stored size is not applied, only the corner and the state.
        PlacementCase{
            "Maximized", With(kStored, {{u"WindowState", u"2"}}), u".", {"left 100", "top 200", "state 2", "show"}},
        PlacementCase{"MaximizedWithFraction",
                      With(kStored, {{u"WindowState", u"2,0"}}),
                      u",",
                      {"left 100", "top 200", "state 2", "show"}},
        // Closed while minimized: opens normal with the stored size.
        PlacementCase{"Minimized",
                      With(kStored, {{u"WindowState", u"1"}}),
                      u".",
                      {"left 100", "top 200", "width 7000", "height 5000", "show"}},
        PlacementCase{"NegativeCornerAndFraction",
                      {{u"Left", u"-1500,5"}, {u"Top", u"-30"}, {u"Width", u"7000,25"}, {u"Height", u"5000"}},
                      u",",
                      {"left -1500.5", "top -30", "width 7000.25", "height 5000", "show"}},
        // Each unreadable value counts as absent and takes its own default.
        PlacementCase{
            "Garbage",
            {{u"Left", u"abc"}, {u"Top", u"1.5e3"}, {u"Width", u""}, {u"Height", u"5000px"}, {u"WindowState", u"max"}},
            u".",
            {"left 3510", "top 3045", "width 9000", "height 6000", "show"}},
        PlacementCase{"OtherLocaleSeparator",
                      {{u"Left", u"100.5"}, {u"Top", u"200"}, {u"Width", u"7000"}, {u"Height", u"5000"}},
                      u",",
                      {"left 3510", "top 200", "width 7000", "height 5000", "show"}},
        PlacementCase{"WindowStateGarbageWithStoredSize",
                      With(kStored, {{u"WindowState", u"2x"}}),
                      u".",
                      {"left 100", "top 200", "width 7000", "height 5000", "show"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormLoadTest, MaximizedDoesNotReadWidthOrHeight) {
  Bench bench(With(kStored, {{u"WindowState", u"2"}, {u"AssocMenu", u"True"}}));
  bench.Load();
  // Reads come in this order: AssocMenu, Left, Top, then WindowState before any size, and a
  // maximized state leaves Width and Height unread.
  EXPECT_EQ(bench.settings.reads, (std::vector<std::u16string>{u"AssocMenu", u"Left", u"Top", u"WindowState"}));
}

struct CommandLineCase {
  std::u16string_view arguments;
  Log loads;
};

TEST(FormLoadTest, TrimmedCommandLineIsOnePathLoadedAfterShow) {
  const CommandLineCase cases[] = {
      {u"", {}},
      {u"    ", {}},
      {u"C:\\a.exe", {"load C:\\a.exe"}},
      {u"  \"C:\\My Files\\a.dll\"  ", {"load \"C:\\My Files\\a.dll\""}},
      {u"C:\\a.exe C:\\b.exe", {"load C:\\a.exe C:\\b.exe"}},
      {u"/s", {"load /s"}},
  };
  // Only surrounding spaces are trimmed. Quotes stay, two paths stay one string, "/s" is passed as
  // a path, and empty or blank arguments load nothing.
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(testing::Printable(c.arguments));
    Bench bench(Settings{{u"AssocMenu", u"True"}});
    bench.Load(c.arguments);
    const auto show = std::find(bench.registry.log.begin(), bench.registry.log.end(), "show");
    ASSERT_NE(show, bench.registry.log.end());
    // Everything logged after "show" must be exactly the loads, so no load comes before the window
    // is shown.
    EXPECT_EQ(Log(show + 1, bench.registry.log.end()), c.loads);
  }
}

struct UnloadCase {
  const char* name;
  WindowState state;
  std::u16string separator;
  std::vector<std::pair<std::u16string, std::u16string>> writes;
  friend void PrintTo(const UnloadCase& c, std::ostream* out) { *out << c.name; }
};

class FormUnloadTest : public ::testing::TestWithParam<UnloadCase> {};

// The window values include a negative, fractions and a size as large as the screen, so the
// separator and exact digits show up in the written texts. WindowState is written first in every
// case.
TEST_P(FormUnloadTest, WritesStateAndPlacementUnlessMinimized) {
  Bench bench({}, GetParam().separator);
  bench.window.left = -1234.5f;
  bench.window.top = 60;
  bench.window.width = 15360;
  bench.window.height = 11010.75f;
  bench.window.state = GetParam().state;
  bench.Unload();
  EXPECT_EQ(bench.settings.writes, GetParam().writes);
}

INSTANTIATE_TEST_SUITE_P(
    States, FormUnloadTest,
    ::testing::Values(UnloadCase{"Normal",
                                 WindowState::Normal,
                                 u".",
                                 {{u"WindowState", u"0"},
                                  {u"Left", u"-1234.5"},
                                  {u"Top", u"60"},
                                  {u"Width", u"15360"},
                                  {u"Height", u"11010.75"}}},
                      UnloadCase{"MaximizedWritesWhatItReports",
                                 WindowState::Maximized,
                                 u",",
                                 {{u"WindowState", u"2"},
                                  {u"Left", u"-1234,5"},
                                  {u"Top", u"60"},
                                  {u"Width", u"15360"},
                                  {u"Height", u"11010,75"}}},
                      UnloadCase{"MinimizedWritesOnlyState", WindowState::Minimized, u".", {{u"WindowState", u"1"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartupRoundTripTest, CloseAndStartAgainRestoresPlacement) {
  // For each separator, the store written at close is read back by a start with the same separator
  // and restores every value and the normal state.
  for (const std::u16string separator : {u".", u","}) {
    Bench closing({}, separator);
    closing.window.left = 1234.5f;
    closing.window.top = -45;
    closing.window.width = 7777.25f;
    closing.window.height = 4321;
    closing.Unload();

    Bench starting({}, separator);
    starting.settings.values = closing.settings.values;
    starting.Load();
    EXPECT_EQ(starting.window.left, 1234.5f);
    EXPECT_EQ(starting.window.top, -45.0f);
    EXPECT_EQ(starting.window.width, 7777.25f);
    EXPECT_EQ(starting.window.height, 4321.0f);
    EXPECT_EQ(starting.window.state, WindowState::Normal);
  }
}

TEST(StartupRoundTripTest, MinimizedCloseKeepsThePlacementOfTheCloseBefore) {
  Bench normal;
  normal.window.left = 500;
  normal.window.width = 8000;
  normal.Unload();

  Bench minimized;
  minimized.settings.values = normal.settings.values;
  // A minimized close writes only WindowState "1", so this parked position and width never reach
  // the store.
  minimized.window.left = -32000;  // where a minimized window is parked
  minimized.window.width = 2400;
  minimized.window.state = WindowState::Minimized;
  minimized.Unload();

  Bench starting;
  starting.settings.values = minimized.settings.values;
  starting.Load();
  // The stored 1 opens the window as normal, with the left and width from the earlier normal
  // close.
  EXPECT_EQ(starting.window.left, 500.0f);
  EXPECT_EQ(starting.window.width, 8000.0f);
  EXPECT_EQ(starting.window.state, WindowState::Normal);
}

}  // namespace
}  // namespace brasq
