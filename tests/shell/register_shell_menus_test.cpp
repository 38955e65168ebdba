/*
 * Tests RegisterShellMenus against FakeRegistry and MemorySettingsStore. The tests check the exact
 * order of registry calls for each file class, the values stored, and when the AssocMenu setting
 * is recorded. For every class the call order is: create the command key and close it, set the
 * verb's menu text, read the program path, open the command key, write its default value, close
 * it. The fault cases fail one call on one class. They check that only a failed command open or
 * write keeps AssocMenu from being recorded, while every class is still tried. VerbKey and
 * CommandKey build the key paths the log shows.
 */
#include "shell/register_shell_menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/shell/fake_registry.h"
#include "tests/shell/memory_settings_store.h"

namespace brasq {
namespace {

using testing::FakeRegistry;
using testing::MemorySettingsStore;

// The Win32 ERROR_ACCESS_DENIED code, which the fake returns as the failing call's status.
constexpr RegistryStatus kAccessDenied = 5;

// E.g. "exefile" gives exefile\shell\Brasquellotherin, whose default value holds the menu text.
std::u16string VerbKey(std::u16string_view fileClass) {
  return std::u16string(fileClass) + u"\\shell\\Brasquellotherin";
}
// The command subkey, whose default value holds the quoted program path followed by %1.
std::u16string CommandKey(std::u16string_view fileClass) { return VerbKey(fileClass) + u"\\command"; }

// The bytes of a UTF-16 text followed by its terminating zero.
std::vector<std::byte> ZeroTerminatedBytes(std::u16string_view text) {
  // Room for the zero is included, and the vector starts zeroed, so memcpy fills only the text and
  // the last two bytes stay 0.
  std::vector<std::byte> bytes((text.size() + 1) * sizeof(char16_t));
  std::memcpy(bytes.data(), text.data(), text.size() * sizeof(char16_t));
  return bytes;
}

TEST(RegisterShellMenusTest, WritesEachClassInOrderClosingEveryKeyAndThenRecordsSuccess) {
  FakeRegistry registry;
  MemorySettingsStore settings;
  RegisterShellMenus(registry, settings);

  // The command text is 34 characters, so the logged size is (34 + 1) * 2 = 70 bytes.
  const std::string commandBytes =
      std::to_string(ZeroTerminatedBytes(u"\"C:\\Tools\\Brasquellotherin.exe\" %1").size());
  std::vector<std::string> expected;
  for (const char* fileClass : {"exefile", "dllfile", "ocxfile"}) {
    const std::string verb = std::string(fileClass) + "\\shell\\Brasquellotherin";
    const std::string command = verb + "\\command";
    // The 17 is the length of &Brasquellotherin without a zero. Type 2 is REG_EXPAND_SZ. The
    // command is written through a second, opened handle after the created one is closed.
    expected.insert(
        expected.end(),
        {"create " + command, "close " + command, "set " + verb + " = &Brasquellotherin (17)", "module",
         "open " + command, "setex " + command + " [] type 2, " + commandBytes + " bytes", "close " + command});
  }
  EXPECT_EQ(registry.log, expected);
  using Write = std::pair<std::u16string, std::u16string>;
  // MemorySettingsStore logs a Config key without its section, so this is AssocMenu in Config,
  // written once.
  EXPECT_EQ(settings.writes, (std::vector<Write>{{u"AssocMenu", u"True"}}));
}

TEST(RegisterShellMenusTest, StoresMenuTextAndExpandableCommandWithTerminatingZero) {
  FakeRegistry registry;
  MemorySettingsStore settings;
  RegisterShellMenus(registry, settings);

  for (const std::u16string_view fileClass : kShellMenuClasses) {
    SCOPED_TRACE(testing::Printable(fileClass));
    // operator[] inserts an empty text for a missing key, so a missing write shows up as a
    // mismatch.
    EXPECT_EQ(registry.menuTexts[VerbKey(fileClass)], u"&Brasquellotherin");
    const auto& [type, data] = registry.commandValues[CommandKey(fileClass)];
    EXPECT_EQ(type, RegistryValueType::ExpandString);
    EXPECT_EQ(data, ZeroTerminatedBytes(u"\"C:\\Tools\\Brasquellotherin.exe\" %1"));
  }
}

TEST(RegisterShellMenusTest, ProgramPathOutsideAsciiIsStoredUnchangedAndCountedWhole) {
  FakeRegistry registry;
  MemorySettingsStore settings;
  // Characters that code page 1252 cannot hold, and a Greek one that 936 cannot.
  registry.modulePath = u"D:\\工具\\ελ\\Brasquellotherin.exe";
  RegisterShellMenus(registry, settings);

  // The stored bytes are compared as UTF-16 units, so any narrowing through a code page would
  // change them.
  const auto& [type, data] = registry.commandValues[CommandKey(u"dllfile")];
  EXPECT_EQ(data, ZeroTerminatedBytes(u"\"D:\\工具\\ελ\\Brasquellotherin.exe\" %1"));
  // A path outside ASCII still counts as success.
  EXPECT_NE(settings.Find(u"AssocMenu"), nullptr);
}

struct FaultCase {
  const char* name;
  const char* operation;  // the failing call, or "module" for the program path
  std::u16string_view fileClass;
  bool recorded;  // AssocMenu written afterwards
  friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }
};

class RegisterShellMenusFaultTest : public ::testing::TestWithParam<FaultCase> {};

// Only the three command writes decide; every class is still attempted after
// one has failed, so what can be written is written.
TEST_P(RegisterShellMenusFaultTest, OnlyCommandWritesDecideAndAllClassesAreAttempted) {
  const FaultCase& fault = GetParam();
  FakeRegistry registry;
  MemorySettingsStore settings;
  // Only "set" acts on the verb key; create, open and setex act on the command key, so the failure
  // goes on the key that operation touches.
  const bool onVerbKey = std::string(fault.operation) == "set";
  registry.Fail(fault.operation, onVerbKey ? VerbKey(fault.fileClass) : CommandKey(fault.fileClass), kAccessDenied);
  RegisterShellMenus(registry, settings);

  EXPECT_EQ(settings.Find(u"AssocMenu") != nullptr, fault.recorded);
  for (const std::u16string_view fileClass : kShellMenuClasses) {
    SCOPED_TRACE(testing::Printable(fileClass));
    const bool failedHere = fileClass == fault.fileClass;
    // Only a failed open or setex leaves that class's command unwritten; the other classes are
    // always written.
    const bool commandFailed =
        failedHere && (std::string(fault.operation) == "open" || std::string(fault.operation) == "setex");
    EXPECT_EQ(registry.commandValues.contains(CommandKey(fileClass)), !commandFailed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RegisterShellMenusFaultTest,
    ::testing::Values(FaultCase{"CommandWriteOfLastClass", "setex", u"ocxfile", false},
                      FaultCase{"CommandWriteOfFirstClass", "setex", u"exefile", false},
                      FaultCase{"CommandKeyOpen", "open", u"dllfile", false},
                      // The create's key is only closed; the open that follows still finds the key.
                      FaultCase{"CommandKeyCreate", "create", u"exefile", true},
                      FaultCase{"MenuText", "set", u"dllfile", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegisterShellMenusTest, FailedOpenSkipsWriteAndCloseForThatClassOnly) {
  FakeRegistry registry;
  MemorySettingsStore settings;
  registry.Fail("open", CommandKey(u"dllfile"), kAccessDenied);
  RegisterShellMenus(registry, settings);

  const std::string dllCommand = "dllfile\\shell\\Brasquellotherin\\command";
  // The entry after the dll class's open must be the ocx class's create. This shows the null key
  // from the failed open sent the code straight on.
  const auto openAt = std::find(registry.log.begin(), registry.log.end(), "open " + dllCommand);
  ASSERT_NE(openAt, registry.log.end());
  // Straight on to the next class: no write, no close of a key never opened.
  ASSERT_NE(openAt + 1, registry.log.end());
  EXPECT_EQ(*(openAt + 1), "create ocxfile\\shell\\Brasquellotherin\\command");
}

// A failed GetModuleFileName, and a path longer than any buffer can take.
TEST(RegisterShellMenusTest, UnreadableProgramPathRegistersNoCommandAndRecordsNothing) {
  // An empty path makes the read return 0; a 40003-character path is too long for the read to be
  // whole.
  for (const std::u16string& modulePath : {std::u16string(), u"C:\\" + std::u16string(40000, u'd')}) {
    SCOPED_TRACE(modulePath.size());
    FakeRegistry registry;
    MemorySettingsStore settings;
    registry.modulePath = modulePath;
    RegisterShellMenus(registry, settings);

    // No open of a command key and no settings write: a failed path read skips the command for
    // that class.
    EXPECT_TRUE(registry.commandValues.empty());
    EXPECT_EQ(std::count(registry.log.begin(), registry.log.end(), "open exefile\\shell\\Brasquellotherin\\command"),
              0);
    EXPECT_TRUE(settings.writes.empty());
    // The menu texts are still written: they come before the path is read.
    EXPECT_EQ(registry.menuTexts.size(), 3u);
  }
}

}  // namespace
}  // namespace brasq
