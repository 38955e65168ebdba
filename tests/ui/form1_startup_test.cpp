/*
 * Runs Form1 with SettingsStartup plugged in over fakes. It checks that a command-line path fills
 * the list once the window is shown, that blank arguments load nothing, and that a rejected file
 * shows its message over the visible window and leaves the list and panels empty. It also checks
 * that closing stores the window placement. The window writes into the fake registry's log, so
 * whether the window was shown is read from that one log.
 */
#include "ui/settings_startup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/shell/fake_registry.h"
#include "tests/shell/memory_settings_store.h"
#include "tests/ui/fakes.h"
#include "tests/ui/fixed_number_format.h"
#include "tests/ui/logging_window.h"
#include "tests/ui/path_literal.h"
#include "ui/load_message.h"

namespace brasq {
namespace {

using namespace brasq::testing;

// Form1 with the settings start-up plugged in, over fakes, and a folder of
// fixture images.
struct StartupFormBench {
  // Members are initialized in declaration order. `startup` needs settings, numbers and registry,
  // and `form` needs files, window and startup, so all of these are declared before the members
  // that use them.
  explicit StartupFormBench(PathText arguments)
      : startup(settings, numbers, registry, std::move(arguments)),
        form(files.loader,
             {window, files.listView, files.statusBar, files.clipboard, files.dialog, files.files, files.messages},
             startup) {
    // Storing AssocMenu as "True" makes start-up skip the shell-menu registration, so no registry
    // writes enter the shared log.
    settings.values[{u"Config", u"AssocMenu"}] = u"True";
  }

  // Shown means exactly one "show" entry; a second show would also fail the check.
  bool Shown() const { return std::count(registry.log.begin(), registry.log.end(), "show") == 1; }

  FormBench files;
  FakeRegistry registry;
  LoggingWindow window{registry.log};
  MemorySettingsStore settings;
  FixedNumberFormat numbers;
  SettingsStartup startup;
  Form1 form;
};

// The path gets two spaces and a quote on each side; start-up trims the spaces, and the load still
// has to find the file through the quotes.
PathText Quoted(const PathText& path) { return PathOf(u"  \"") + path + PathOf(u"\"  "); }

TEST(SettingsStartupTest, QuotedCommandLinePathFillsTheList) {
  const fixtures::FixtureFolder images("brasq-startup");
  const PathText image = images.WriteImage("two.exe", {{"kernel32", "Sleep"}, {"user32", "MessageBeep"}});
  StartupFormBench bench(Quoted(image));
  bench.form.Form_Load();

  ASSERT_TRUE(bench.Shown());
  EXPECT_EQ(bench.form.LV1().Count(), 2u);
  EXPECT_EQ(bench.files.statusBar.panels[2], std::filesystem::path(image).u16string());
  EXPECT_TRUE(bench.files.messages.shown.empty());
}

TEST(SettingsStartupTest, SpacesOnlyLoadNothing) {
  StartupFormBench bench(PathOf(u"    "));
  bench.form.Form_Load();
  EXPECT_TRUE(bench.Shown());
  EXPECT_TRUE(bench.files.listView.shownCounts.empty());
  EXPECT_TRUE(bench.files.messages.shown.empty());
}

TEST(SettingsStartupTest, RejectedFileShowsItsMessageOverTheVisibleWindowAndLeavesTheListEmpty) {
  const fixtures::FixtureFolder images("brasq-startup");
  StartupFormBench bench(images.WriteOther("notvb.exe"));
  bool shownBeforeMessage = false;
  // onShow runs when the message box appears and records whether the window had already been shown
  // at that moment.
  bench.files.messages.onShow = [&] { shownBeforeMessage = bench.Shown(); };
  bench.form.Form_Load();

  ASSERT_EQ(bench.files.messages.shown.size(), 1u);
  EXPECT_EQ(bench.files.messages.shown[0].text, kFormatMessage);
  EXPECT_TRUE(shownBeforeMessage);
  EXPECT_EQ(bench.form.LV1().Count(), 0u);
  EXPECT_TRUE(bench.files.listView.shownCounts.empty());
  // Nothing was ever loaded, so no status panel was written at all.
  EXPECT_TRUE(bench.files.statusBar.panels.empty());
}

TEST(SettingsStartupTest, CloseSavesThePlacementOfTheFormsWindow) {
  StartupFormBench bench(PathText{});
  bench.window.left = 150;
  bench.window.state = WindowState::Maximized;
  bench.form.Form_Unload();
  ASSERT_NE(bench.settings.Find(u"WindowState"), nullptr);
  // WindowState is stored as the number "2" for Maximized, and Left as the plain number "150".
  EXPECT_EQ(*bench.settings.Find(u"WindowState"), u"2");
  EXPECT_EQ(*bench.settings.Find(u"Left"), u"150");
}

}  // namespace
}  // namespace brasq
