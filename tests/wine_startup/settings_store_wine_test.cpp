// The settings store on the real registry.
#include <gtest/gtest.h>

#include "platform/win32/user_settings_store.h"
#include "tests/wine_startup/registry_probe.h"

namespace brasq {
namespace {

using namespace brasq::testing;

// Each test starts and ends with the program's registry keys removed, so no value carries over
// between tests.
class UserSettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearProgramRegistry(); }
  void TearDown() override { ClearProgramRegistry(); }
  UserSettingsStore store;
};

TEST_F(UserSettingsStoreTest, WritesStringValuesNamedByTheKeyUnderTheUsersConfigKey) {
  // The first argument names the subkey under the program's key, checked by reading the value back
  // directly.
  store.WriteSetting(u"Config", u"Left", u"1234.5");
  const std::optional<StoredValue> value = ReadValue(HKEY_CURRENT_USER, L"Software\\Brasquellotherin\\Config", L"Left");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(value->text, L"1234.5");
  EXPECT_EQ(store.ReadSetting(u"Config", u"Left", u"0"), u"1234.5");
}

TEST_F(UserSettingsStoreTest, AbsentKeyOrMissingStoreGivesTheDefault) {
  EXPECT_EQ(store.ReadSetting(u"Config", u"Width", u"9000"), u"9000");
  // Writing another value creates the Config key, so the second read covers a present store that
  // lacks the value.
  store.WriteSetting(u"Config", u"Left", u"1");
  EXPECT_EQ(store.ReadSetting(u"Config", u"Width", u"9000"), u"9000");
}

TEST_F(UserSettingsStoreTest, ValueOfAnotherTypeCountsAsAbsent) {
  for (const DWORD type : {static_cast<DWORD>(REG_BINARY), static_cast<DWORD>(REG_MULTI_SZ)}) {
    // Each pass overwrites Top with the same characters under a new type, and the reader must
    // still fall back to the default.
    WriteSettingValue(L"Top", L"500", type);
    EXPECT_EQ(store.ReadSetting(u"Config", u"Top", u"3045"), u"3045");
  }
}

TEST_F(UserSettingsStoreTest, TextsOutsideTheAnsiCodePageAndLongTextsRoundTrip) {
  // A character outside the BMP, a 5000-character text, and the empty text, which must come back
  // as empty rather than as the default.
  const std::u16string texts[] = {u"工具 ελ \U0001F600", std::u16string(5000, u'7'), u""};
  for (const std::u16string& text : texts) {
    store.WriteSetting(u"Config", u"AssocMenu", text);
    EXPECT_EQ(store.ReadSetting(u"Config", u"AssocMenu", u"False"), text);
  }
}

TEST_F(UserSettingsStoreTest, ReadsWhatAnotherWriterStored) {
  // Written by the probe, not the store, so the reader is checked against the raw registry format.
  WriteSettingValue(L"WindowState", L"2");
  EXPECT_EQ(store.ReadSetting(u"Config", u"WindowState", u"0"), u"2");
}

}  // namespace
}  // namespace brasq
