// The Explorer verb registered in the real registry, read back under
// HKEY_CLASSES_ROOT, and start-up's use of the real settings store.
#include <gtest/gtest.h>

#include "platform/win32/system_registry.h"
#include "platform/win32/user_number_format.h"
#include "platform/win32/user_settings_store.h"
#include "shell/register_shell_menus.h"
#include "tests/ui/logging_window.h"
#include "tests/wine_startup/registry_probe.h"
#include "ui/settings_startup.h"

namespace brasq {
namespace {

using namespace brasq::testing;

class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearProgramRegistry(); }
  void TearDown() override { ClearProgramRegistry(); }

  // A start-up over the real registry and settings with a logging window.
  void Start() {
    std::vector<std::string> log;
    LoggingWindow window(log);
    SettingsStartup(settings, numbers, registry, PathText()).Form_Load(window, [](PathView) {});
  }

  static void ExpectRegistered(const wchar_t* fileClass) { ExpectVerbRegistered(fileClass, OwnModulePath()); }

  SystemRegistry registry;
  UserSettingsStore settings;
  UserNumberFormat numbers;
};

TEST_F(RegistrationTest, RegistersAllThreeClassesAndRecordsSuccess) {
  RegisterShellMenus(registry, settings);
  for (const wchar_t* fileClass : kFileClasses) ExpectRegistered(fileClass);
  EXPECT_EQ(ReadSettingValue(L"AssocMenu"), L"True");
}

TEST_F(RegistrationTest, FirstStartRegistersAndTheNextStartWritesNothing) {
  Start();
  for (const wchar_t* fileClass : kFileClasses) ExpectRegistered(fileClass);
  ASSERT_EQ(ReadSettingValue(L"AssocMenu"), L"True");

  // Were the next start to register again, the keys would come back.
  for (const wchar_t* fileClass : kFileClasses) DeleteTree(HKEY_CLASSES_ROOT, VerbKeyOf(fileClass));
  Start();
  for (const wchar_t* fileClass : kFileClasses) EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, VerbKeyOf(fileClass)));
}

TEST_F(RegistrationTest, RefusedCommandWriteLeavesAssocMenuUnsetAndTheNextStartRegistersAgain) {
  {
    const ReadOnlyKey readOnly(HKEY_CLASSES_ROOT, CommandKeyOf(L"ocxfile"));
    Start();
    EXPECT_EQ(ReadSettingValue(L"AssocMenu"), std::nullopt);
    ExpectRegistered(L"exefile");
    ExpectRegistered(L"dllfile");
    EXPECT_EQ(ReadValue(HKEY_CLASSES_ROOT, CommandKeyOf(L"ocxfile"), L""), std::nullopt);
  }
  // Writable again: the next start repeats the whole registration.
  DeleteTree(HKEY_CLASSES_ROOT, VerbKeyOf(L"exefile"));
  Start();
  for (const wchar_t* fileClass : kFileClasses) ExpectRegistered(fileClass);
  EXPECT_EQ(ReadSettingValue(L"AssocMenu"), L"True");
}

TEST_F(RegistrationTest, RefusedMenuTextDoesNotDecide) {
  // The command key exists and stays writable; only its parent refuses the menu text.
  CreateKey(HKEY_CLASSES_ROOT, CommandKeyOf(L"dllfile"));
  {
    const ReadOnlyKey readOnly(HKEY_CLASSES_ROOT, VerbKeyOf(L"dllfile"));
    Start();
  }
  ExpectRegistered(L"exefile");
  EXPECT_EQ(ReadValue(HKEY_CLASSES_ROOT, VerbKeyOf(L"dllfile"), L""), std::nullopt);
  EXPECT_EQ(ReadSettingValue(L"AssocMenu"), L"True");
}

}  // namespace
}  // namespace brasq
