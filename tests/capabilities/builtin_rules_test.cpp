// Each built-in rule on the examples its file gives (meta.examples): images
// of its defining sets, where it fires reporting every declare of them, and of
// its near misses, where it does not; images written by the fixture writer and
// loaded by the loader, as the programs meet them. Then declare tables of
// malware habits and benign programs, with the techniques claimed on each.
#include "capabilities/builtin_rules.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "analysis/loader.h"
#include "capabilities/catalog_ids.h"
#include "capabilities/matcher.h"
#include "capabilities/rule_examples.h"
#include "capabilities/rule_set.h"
#include "tests/capabilities/rule_builders.h"
#include "tests/fixtures/vb_image_builder.h"

namespace brasq::capabilities {
namespace {

using testing::Declares;
using testing::Find;

struct Named {
  const char* library;
  const char* function;
};

// Loads images and matches the built-in rules against them.
class ImageMatcher {
 public:
  // The built-in rules that fire on an image declaring `declares`; valid until the next call.
  std::span<const Capability> Match(const std::vector<Named>& declares) {
    fixtures::VbImageOptions options;
    for (const Named& declare : declares) options.declares.push_back({declare.library, declare.function});
    const LoadResult result = loader_.Load(fixtures::BuildVbImage(options).bytes);
    EXPECT_TRUE(result.IsLoaded());
    return matcher_.Match(result);
  }
  std::span<const Capability> Match(const RuleExample& example) {
    std::vector<Named> declares;
    for (const RuleExample::Named& named : example.declares) {
      declares.push_back({named.library.c_str(), named.function.c_str()});
    }
    return Match(declares);
  }
  // Those that fire on an image that uses the ActiveX controls `components`
  // (each a file and a ProgID) and declares nothing.
  std::span<const Capability> MatchComponents(const std::vector<Named>& components) {
    fixtures::VbImageOptions options;
    options.project.emplace();
    for (const Named& component : components) {
      const std::string progid = component.function;
      const std::size_t dot = progid.find('.');
      options.project->components.push_back({component.library, progid.substr(0, dot), progid.substr(dot + 1), {}});
    }
    loader_.ReadProject(true);
    const LoadResult result = loader_.Load(fixtures::BuildVbImage(options).bytes);
    loader_.ReadProject(false);
    EXPECT_TRUE(result.IsLoaded());
    if (!loader_.Project() || !loader_.Project()->components) {
      ADD_FAILURE() << "no components read";
      return {};
    }
    return matcher_.Match(result, {}, *loader_.Project()->components);
  }

 private:
  Loader loader_;
  Matcher matcher_{BuiltinRuleSet()};
};

TEST(BuiltinRulesTest, FireOnTheirExamplesAndNotOnTheirNearMisses) {
  ImageMatcher images;
  const std::vector<RuleError> faults = CheckExamples(
      BuiltinRuleSet(), [](const Rule&) { return true; },
      [&images](const RuleExample& example) { return images.Match(example); });
  for (const RuleError& fault : faults) ADD_FAILURE() << fault.Message();
}

// The rules over ActiveX components, whose examples are no declare sets: each
// with the components it fires on (a file and a ProgID each) and a near miss.
struct ComponentCase {
  const char* rule;
  std::vector<Named> fires;
  std::vector<Named> nearMiss;
};

const std::vector<ComponentCase>& ComponentCases() {
  static const std::vector<ComponentCase> cases = {
      {"talk over the network through the Winsock control",
       {{"MSWINSCK.OCX", "MSWinsockLib.Winsock"}},
       {{"MSINET.OCX", "InetCtlsObjects.Inet"}, {"MSCOMCTL.OCX", "MSComctlLib.ListView"}}},
  };
  return cases;
}

TEST(BuiltinRulesTest, ComponentRulesFireOnTheirComponentsAndNotOnANearMiss) {
  ImageMatcher images;
  for (const ComponentCase& c : ComponentCases()) {
    SCOPED_TRACE(c.rule);
    const Capability* capability = Find(images.MatchComponents(c.fires), c.rule);
    ASSERT_NE(capability, nullptr);
    std::vector<std::uint32_t> every(c.fires.size());
    for (std::uint32_t i = 0; i < every.size(); ++i) every[i] = i;
    EXPECT_EQ(Declares(*capability), every) << "the rows of the components, after no declares";
    EXPECT_EQ(Find(images.MatchComponents(c.nearMiss), c.rule), nullptr);
  }
}

// So that a rule stays one file that shows what it is for: at least one set
// that fires it and one near miss (a rule over components has its row above).
TEST(BuiltinRulesTest, EachGivesAnExampleAndANearMiss) {
  std::set<std::string> componentRules;
  for (const ComponentCase& c : ComponentCases()) componentRules.insert(c.rule);
  for (const Rule& rule : BuiltinRuleSet().Rules()) {
    if (componentRules.contains(rule.name)) continue;
    std::size_t firing = 0;
    for (const RuleExample& example : rule.examples) firing += example.fires ? 1 : 0;
    EXPECT_GE(firing, 1u) << rule.file;
    EXPECT_GE(rule.examples.size() - firing, 1u) << rule.file;
  }
}

// An MBC entry as the catalogue writes it: "Objective::Behavior [B0001]" or
// "Objective::Behavior::Method [B0001.008]", a method of an enhanced ATT&CK
// technique "[E1113.m01]".
bool IsMbcEntry(const std::string& entry) {
  static const std::regex form(R"([A-Z][^:\[\]]*(::[^:\[\]]+){1,2} \[[BCEF][0-9]{4}(\.([0-9]{3}|m[0-9]{2}))?\])");
  return std::regex_match(entry, form);
}

TEST(BuiltinRulesTest, SayWhatTheyFindAndWhichTechniqueOrBehavior) {
  EXPECT_TRUE(IsMbcEntry("Process::Terminate Process [C0018]"));
  EXPECT_TRUE(IsMbcEntry("Collection::Screen Capture::WinAPI [E1113.m01]"));
  EXPECT_FALSE(IsMbcEntry("Terminate Process [C0018]"));
  EXPECT_FALSE(IsMbcEntry("Process::Terminate Process [T1489]"));
  EXPECT_FALSE(IsMbcEntry("Process::Terminate Process [C018]"));
  for (const Rule& rule : BuiltinRuleSet().Rules()) {
    SCOPED_TRACE(rule.name);
    EXPECT_TRUE(rule.builtin);
    EXPECT_TRUE(rule.file.starts_with("rules/") && rule.file.ends_with(".yml")) << rule.file;
    EXPECT_FALSE(rule.space.empty());
    EXPECT_FALSE(rule.description.empty());
    EXPECT_EQ(rule.description.find('\n'), std::string::npos);
    // A building block carries only the behavior; a rule that makes a technique names it.
    EXPECT_FALSE(rule.attack.empty() && rule.mbc.empty());
    for (const std::string& entry : rule.mbc) EXPECT_TRUE(IsMbcEntry(entry)) << entry;
  }
}

struct TableCase {
  const char* what;
  std::vector<Named> declares;
  std::set<std::string> techniques;  // the ATT&CK ids of every rule that fires
};

// Declare tables of the kinds a review of VB6 programs met, reduced to the
// declares that matter: malware habits that must be seen with their technique,
// and benign programs that must get no technique they do not use.
const std::vector<TableCase>& Tables() {
  static const std::vector<TableCase> tables = {
      {"a crypter stub that reaches the rest of its hollowing through a CallWindowProc thunk",
       {{"kernel32", "CreateProcessA"},
        {"kernel32", "WriteProcessMemory"},
        {"kernel32", "GetProcAddress"},
        {"kernel32", "LoadLibraryA"},
        {"user32", "CallWindowProcA"},
        {"kernel32", "RtlMoveMemory"}},
       {"T1055.012", "T1027.007", "T1620", "T1129"}},
      {"a crypter stub that declares its context calls but not the unmap",
       {{"kernel32", "CreateProcessA"},
        {"kernel32", "WriteProcessMemory"},
        {"kernel32", "ReadProcessMemory"},
        {"kernel32", "GetThreadContext"},
        {"kernel32", "SetThreadContext"},
        {"kernel32", "RtlMoveMemory"}},
       {"T1055.012"}},
      {"a stub that resolves functions through the runtime's DllFunctionCall",
       {{"kernel32", "RtlMoveMemory"}, {"MSVBVM60", "DllFunctionCall"}, {"MSVBVM60.DLL", "__vbaCopyBytes"}},
       {"T1027.007"}},
      {"a remote-access implant's habits",
       {{"kernel32", "RegisterServiceProcess"},
        {"user32", "SwapMouseButton"},
        {"user32", "BlockInput"},
        {"user32", "GetAsyncKeyState"},
        {"user32", "MapVirtualKeyA"},
        {"user32", "GetDesktopWindow"},
        {"gdi32", "BitBlt"},
        {"ijl15.dll", "ijlWrite"},
        {"mpr", "WNetEnumCachedPasswords"}},
       {"T1564", "T1056.001", "T1113", "T1555"}},
      {"a USB worm that writes autorun.inf and copies itself with FileCopy",
       {{"kernel32", "GetLogicalDriveStringsA"},
        {"kernel32", "GetDriveTypeA"},
        {"kernel32", "WritePrivateProfileStringA"},
        {"kernel32", "SetFileAttributesA"}},
       {"T1091", "T1083"}},
      {"a shell on a socket without pipes",
       {{"ws2_32", "WSAStartup"}, {"ws2_32", "WSASocketA"}, {"ws2_32", "connect"}, {"kernel32", "CreateProcessA"}},
       {"T1059.003", "T1095"}},
      {"a program that enables a privilege through the native API",
       {{"ntdll", "RtlAdjustPrivilege"}, {"ntdll", "NtQuerySystemInformation"}},
       {"T1134", "T1057"}},
      {"a keylogger that polls the keys and notes the window in front",
       {{"user32", "GetAsyncKeyState"},
        {"user32", "GetKeyState"},
        {"user32", "GetForegroundWindow"},
        {"user32", "GetWindowTextA"}},
       {"T1056.001"}},
      {"a key sender",
       {{"user32", "keybd_event"},
        {"user32", "VkKeyScanA"},
        {"user32", "MapVirtualKeyA"},
        {"user32", "GetKeyboardState"},
        {"user32", "SetKeyboardState"}},
       {}},
      {"an emulator's keyboard hook",
       {{"user32", "SetWindowsHookExA"},
        {"user32", "CallNextHookEx"},
        {"user32", "UnhookWindowsHookEx"},
        {"user32", "GetKeyboardState"}},
       {}},
      {"an IRC client and WHOIS tool",
       {{"wsock32", "WSAStartup"},
        {"wsock32", "socket"},
        {"wsock32", "gethostbyname"},
        {"wsock32", "connect"},
        {"wsock32", "send"},
        {"wsock32", "recv"},
        {"wsock32", "closesocket"},
        {"dnsapi", "DnsQuery_A"}},
       {}},
      {"a socket library that also listens",
       {{"ws2_32", "socket"},
        {"ws2_32", "connect"},
        {"ws2_32", "send"},
        {"ws2_32", "recv"},
        {"ws2_32", "bind"},
        {"ws2_32", "listen"},
        {"ws2_32", "accept"},
        {"user32", "SetWindowLongA"},
        {"user32", "CallWindowProcA"}},
       {}},
      {"a program that ends the child it started with Shell",
       {{"kernel32", "OpenProcess"},
        {"kernel32", "WaitForSingleObject"},
        {"kernel32", "GetExitCodeProcess"},
        {"kernel32", "TerminateProcess"},
        {"kernel32", "CreateProcessA"}},
       {}},
      {"a reader of another program's list view",
       {{"user32", "GetWindowThreadProcessId"},
        {"kernel32", "OpenProcess"},
        {"kernel32", "VirtualAllocEx"},
        {"kernel32", "WriteProcessMemory"},
        {"kernel32", "ReadProcessMemory"},
        {"kernel32", "VirtualFreeEx"},
        {"user32", "SendMessageA"}},
       {}},
      {"an extractor that restores file times",
       {{"kernel32", "CreateFileA"},
        {"kernel32", "ReadFile"},
        {"kernel32", "WriteFile"},
        {"kernel32", "GetFileTime"},
        {"kernel32", "SetFileTime"}},
       {}},
      {"a control with a self-subclassing thunk",
       {{"kernel32", "VirtualAlloc"},
        {"kernel32", "VirtualProtect"},
        {"user32", "CallWindowProcA"},
        {"user32", "CallWindowProcW"},
        {"user32", "SetWindowLongA"},
        {"user32", "SetWindowLongW"},
        {"kernel32", "GetProcAddress"},
        {"kernel32", "GetModuleHandleA"},
        {"user32", "GetAsyncKeyState"},
        {"user32", "GetKeyState"},
        {"user32", "SetWindowsHookExA"},
        {"user32", "GetForegroundWindow"},
        {"user32", "GetWindowTextA"},
        {"kernel32", "RtlMoveMemory"}},
       {}},
      {"a debugger",
       {{"kernel32", "CreateProcessA"},
        {"kernel32", "WaitForDebugEvent"},
        {"kernel32", "ContinueDebugEvent"},
        {"kernel32", "OpenThread"},
        {"kernel32", "VirtualAllocEx"},
        {"kernel32", "WriteProcessMemory"},
        {"kernel32", "ReadProcessMemory"},
        {"kernel32", "GetThreadContext"},
        {"kernel32", "SetThreadContext"},
        {"kernel32", "ResumeThread"}},
       {}},
      {"an updater", {{"urlmon", "URLDownloadToFileA"}, {"kernel32", "GetTempPathA"}}, {}},
  };
  return tables;
}

TEST(BuiltinRulesTest, SeeMalwareHabitsWithTheirTechniqueAndBenignProgramsWithout) {
  ImageMatcher images;
  for (const TableCase& table : Tables()) {
    SCOPED_TRACE(table.what);
    std::set<std::string> techniques;
    std::string fired;
    for (const Capability& capability : images.Match(table.declares)) {
      fired += " '" + capability.rule->name + "'";
      for (const std::string& entry : capability.rule->attack) techniques.insert(std::string(AttackId(entry)));
    }
    EXPECT_EQ(techniques, table.techniques) << "rules that fired:" << fired;
  }
}

TEST(BuiltinRulesTest, ReportHollowingWithItsTechniqueAndItsFiveDeclares) {
  ImageMatcher images;
  const std::vector<Named> declares = {{"kernel32", "CreateProcessA"},
                                       {"ntdll", "NtUnmapViewOfSection"},
                                       {"kernel32", "WriteProcessMemory"},
                                       {"kernel32", "SetThreadContext"},
                                       {"kernel32", "ResumeThread"}};
  const Capability* hollowing = Find(images.Match(declares), "hollow out a new process");
  ASSERT_NE(hollowing, nullptr);
  ASSERT_EQ(hollowing->rule->attack.size(), 1u);
  EXPECT_EQ(AttackId(hollowing->rule->attack[0]), "T1055.012");
  EXPECT_EQ(Declares(*hollowing), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace brasq::capabilities
