// Each built-in rule on a small image whose declares are its defining set,
// where it fires reporting every one of them, and on a near miss, where it
// does not: images written by the fixture writer and loaded by the loader, as
// the programs meet them.
#include "capabilities/builtin_rules.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "analysis/loader.h"
#include "capabilities/matcher.h"
#include "capabilities/rule_set.h"
#include "tests/capabilities/rule_builders.h"
#include "tests/fixtures/vb_image_builder.h"

namespace brasq::capabilities {
namespace {

using testing::Declares;
using testing::Find;

// Names one declare of a test image by its library and function; for ActiveX cases the library
// field holds the control's file and the function field its ProgID.
struct Named {
  const char* library;
  const char* function;
};

// One row per built-in rule, keyed by the rule's exact name, with a set of declares that must make
// it fire and a near miss that must not.
struct BuiltinCase {
  const char* rule;
  // Listed in the order they are written into the image, so the declare at position i here is
  // declare i of the image.
  std::vector<Named> fires;
  // Usually the fired set with one declare swapped for a similar one, dropped, or moved to another
  // library, so that only the missing piece keeps the rule silent.
  std::vector<Named> nearMiss;
};

// Loads images and matches the built-in rules against them.
class ImageMatcher {
 public:
  // The built-in rules that fire on an image declaring `declares`; valid until the next call.
  std::span<const Capability> Match(const std::vector<Named>& declares) {
    // A fresh options object per call, so no declare carries over from an earlier image.
    fixtures::VbImageOptions options;
    // Declares are pushed in row order, which is what lets the tests expect reported indices 0, 1,
    // 2 and so on for a row.
    for (const Named& declare : declares) options.declares.push_back({declare.library, declare.function});
    // The fixture writer builds a complete image from the options, and the loader reads its bytes
    // the same way it reads a real program.
    const LoadResult result = loader_.Load(fixtures::BuildVbImage(options).bytes);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that return
    // void and this one returns a span.
    EXPECT_TRUE(result.IsLoaded());
    // The returned span belongs to the matcher, which is why it is only good until the next call
    // on this object.
    return matcher_.Match(result);
  }
  // Those that fire on an image that uses the ActiveX controls `components`
  // (each a file and a ProgID) and declares nothing.
  std::span<const Capability> MatchComponents(const std::vector<Named>& components) {
    // Components get an image of their own, with a project and no declares, instead of being mixed
    // with the declare rows.
    fixtures::VbImageOptions options;
    // The project must exist before components can be added to it; without emplace, the arrow
    // below would dereference an empty optional.
    options.project.emplace();
    for (const Named& component : components) {
      // For example, "MSWinsockLib.Winsock" splits at the first dot into "MSWinsockLib" and
      // "Winsock", which become the second and third fields of the component.
      const std::string progid = component.function;
      const std::size_t dot = progid.find('.');
      options.project->components.push_back({component.library, progid.substr(0, dot), progid.substr(dot + 1), {}});
    }
    // The loader only reads the project part of an image while this flag is on, so it is switched
    // on just for this load.
    loader_.ReadProject(true);
    const LoadResult result = loader_.Load(fixtures::BuildVbImage(options).bytes);
    // Switched off again right away, so that later Match calls on the same object load their
    // images without reading a project.
    loader_.ReadProject(false);
    EXPECT_TRUE(result.IsLoaded());
    // The project kept from this load is checked twice: the loader may not have read a project at
    // all, or may have read one without a components list.
    if (!loader_.Project() || !loader_.Project()->components) {
      ADD_FAILURE() << "no components read";
      // An empty span records the failure without matching, and the caller then finds no
      // capability for its rule.
      return {};
    }
    // The component list read back from the image is passed alongside the load result, with the
    // middle argument left empty.
    return matcher_.Match(result, {}, *loader_.Project()->components);
  }

 private:
  // One loader serves every call, so its project-reading flag persists between calls and has to be
  // reset by MatchComponents.
  Loader loader_;
  // The built-in rule set is compiled into a matcher once per ImageMatcher and reused for every
  // image that follows.
  Matcher matcher_{BuiltinRuleSet()};
};

// Each row's rule name has to match a built-in rule name character for character, since both Find
// and the uniqueness test compare by name.
const std::vector<BuiltinCase>& Cases() {
  // Built once on first use and returned by reference. The near misses show what each rule depends
  // on: for TCP connect, the same three functions declared from "mylib" instead of ws2_32 must not
  // fire, so the library counts as well as the function name.
  static const std::vector<BuiltinCase> cases = {
      {"write into another process's memory",
       {{"kernel32", "VirtualAllocEx"}, {"kernel32", "WriteProcessMemory"}},
       {{"kernel32", "VirtualAlloc"}, {"kernel32", "WriteProcessMemory"}}},
      {"inject code through a remote thread",
       {{"kernel32", "VirtualAllocEx"}, {"kernel32", "WriteProcessMemory"}, {"kernel32", "CreateRemoteThread"}},
       {{"kernel32", "VirtualAllocEx"}, {"kernel32", "CreateRemoteThread"}}},
      {"inject a DLL through a remote thread",
       {{"kernel32", "VirtualAllocEx"},
        {"kernel32", "WriteProcessMemory"},
        {"kernel32", "CreateRemoteThread"},
        {"kernel32", "GetProcAddress"},
        {"kernel32", "GetModuleHandleA"}},
       {{"kernel32", "VirtualAllocEx"},
        {"kernel32", "WriteProcessMemory"},
        {"kernel32", "CreateRemoteThread"},
        {"kernel32", "GetModuleHandleA"}}},
      {"inject code through an asynchronous procedure call",
       {{"ntdll", "NtAllocateVirtualMemory"}, {"ntdll", "NtWriteVirtualMemory"}, {"kernel32", "QueueUserAPC"}},
       {{"kernel32", "WriteProcessMemory"}, {"kernel32", "QueueUserAPC"}}},
      {"hollow out a new process",
       {{"kernel32", "CreateProcessA"}, {"ntdll", "NtWriteVirtualMemory"}, {"kernel32", "SetThreadContext"}},
       {{"kernel32", "CreateProcessA"}, {"kernel32", "WriteProcessMemory"}, {"kernel32", "GetThreadContext"}}},
      {"hollow out a new process through a call thunk",
       {{"kernel32", "CreateProcessA"},
        {"kernel32", "WriteProcessMemory"},
        {"kernel32", "GetProcAddress"},
        {"user32", "CallWindowProcA"}},
       {{"kernel32", "CreateProcessA"},
        {"kernel32", "ReadProcessMemory"},
        {"kernel32", "GetProcAddress"},
        {"user32", "CallWindowProcA"}}},
      {"call undeclared functions found at run time",
       {{"kernel32", "GetProcAddress"}, {"user32", "CallWindowProcA"}},
       {{"kernel32", "GetProcAddress"}, {"user32", "CallWindowProcA"}, {"user32", "SetWindowLongA"}}},
      {"hijack a thread of another process",
       {{"kernel32", "VirtualAllocEx"},
        {"kernel32", "WriteProcessMemory"},
        {"kernel32", "SetThreadContext"},
        {"kernel32", "OpenThread"}},
       {{"kernel32", "VirtualAllocEx"},
        {"kernel32", "WriteProcessMemory"},
        {"kernel32", "SetThreadContext"},
        {"kernel32", "SuspendThread"}}},
      {"map a shared section into another process",
       {{"ntdll", "NtCreateSection"}, {"ntdll", "NtMapViewOfSection"}},
       {{"kernel32", "CreateFileMappingA"}, {"kernel32", "MapViewOfFile"}}},
      {"run machine code through CallWindowProc",
       {{"user32", "CallWindowProcA"}},
       {{"kernel32", "VirtualProtect"}, {"user32", "SetWindowLongA"}, {"user32", "CallWindowProcA"}}},
      {"run machine code through an enumeration callback",
       {{"kernel32", "VirtualAlloc"}, {"kernel32", "EnumSystemLocalesA"}},
       {{"kernel32", "VirtualAlloc"}, {"user32", "EnumWindows"}}},
      {"run machine code in a new thread",
       {{"kernel32", "VirtualAlloc"}, {"kernel32", "CreateThread"}},
       {{"kernel32", "VirtualAlloc"}, {"kernel32", "CreateRemoteThread"}}},
      {"check for a debugger", {{"kernel32", "IsDebuggerPresent"}}, {{"kernel32", "OutputDebugStringA"}}},
      {"hide a thread from debuggers", {{"ntdll", "NtSetInformationThread"}}, {{"ntdll", "NtQueryInformationThread"}}},
      {"detect a debugger through exceptions",
       {{"kernel32", "SetUnhandledExceptionFilter"}, {"kernel32", "RaiseException"}},
       {{"kernel32", "SetUnhandledExceptionFilter"}}},
      {"read firmware tables to spot a virtual machine",
       {{"kernel32", "GetSystemFirmwareTable"}},
       {{"kernel32", "GetSystemInfo"}}},
      {"sleep through the native API", {{"ntdll", "NtDelayExecution"}}, {{"kernel32", "Sleep"}}},
      {"check how long the user has been idle", {{"user32", "GetLastInputInfo"}}, {{"kernel32", "GetTickCount"}}},
      {"log keystrokes by polling the keyboard",
       {{"user32", "GetAsyncKeyState"}, {"user32", "MapVirtualKeyA"}},
       {{"user32", "GetKeyboardState"}, {"user32", "MapVirtualKeyA"}}},
      {"log keystrokes with a keyboard hook",
       {{"user32", "SetWindowsHookExA"}, {"user32", "GetKeyboardState"}, {"user32", "GetAsyncKeyState"}},
       {{"user32", "SetWindowsHookExA"}, {"user32", "GetKeyboardState"}, {"user32", "GetKeyState"}}},
      {"read raw keyboard or mouse input",
       {{"user32", "RegisterRawInputDevices"}, {"user32", "GetRawInputData"}},
       {{"user32", "RegisterRawInputDevices"}}},
      {"capture the screen to an image",
       {{"user32", "GetDesktopWindow"}, {"gdi32", "BitBlt"}, {"gdiplus", "GdipSaveImageToFile"}},
       {{"user32", "GetDesktopWindow"}, {"gdi32", "BitBlt"}, {"gdi32", "CreateCompatibleBitmap"}}},
      {"watch and read the clipboard",
       {{"user32", "SetClipboardViewer"}, {"user32", "GetClipboardData"}},
       {{"user32", "OpenClipboard"}, {"user32", "GetClipboardData"}}},
      {"capture video from a webcam",
       {{"avicap32", "capCreateCaptureWindowA"}},
       {{"avicap32", "capGetDriverDescriptionA"}}},
      {"record audio from a microphone",
       {{"winmm", "waveInOpen"}, {"winmm", "waveInStart"}},
       {{"winmm", "waveOutOpen"}, {"winmm", "waveInStart"}}},
      {"list credentials saved in Windows",
       {{"vaultcli", "VaultOpenVault"}, {"vaultcli", "VaultEnumerateItems"}},
       {{"advapi32", "CredReadA"}, {"vaultcli", "VaultOpenVault"}}},
      {"read the Windows 9x password cache", {{"mpr", "WNetEnumCachedPasswords"}}, {{"mpr", "WNetCachePassword"}}},
      {"decrypt data protected for the user", {{"crypt32", "CryptUnprotectData"}}, {{"crypt32", "CryptProtectData"}}},
      {"dump another process's memory",
       {{"kernel32", "OpenProcess"}, {"dbghelp", "MiniDumpWriteDump"}},
       {{"dbghelp", "MiniDumpWriteDump"}}},
      {"download a file with URLDownloadToFile", {{"urlmon", "URLDownloadToFileA"}}, {{"urlmon", "URLOpenStreamA"}}},
      {"download a file and run programs",
       {{"urlmon", "URLDownloadToFileA"}, {"shell32", "ShellExecuteA"}},
       {{"urlmon", "URLDownloadToFileA"}}},
      {"send HTTP requests with WinINet",
       {{"wininet", "InternetOpenA"}, {"wininet", "InternetOpenUrlA"}, {"wininet", "InternetReadFile"}},
       {{"wininet", "InternetOpenA"}, {"wininet", "InternetReadFile"}}},
      {"send HTTP requests with WinHTTP",
       {{"winhttp", "WinHttpOpen"},
        {"winhttp", "WinHttpConnect"},
        {"winhttp", "WinHttpOpenRequest"},
        {"winhttp", "WinHttpSendRequest"}},
       {{"winhttp", "WinHttpOpen"}, {"winhttp", "WinHttpOpenRequest"}, {"winhttp", "WinHttpSendRequest"}}},
      {"transfer files by FTP",
       {{"wininet", "InternetConnectA"}, {"wininet", "FtpPutFileA"}},
       {{"wininet", "InternetConnectA"}, {"wininet", "HttpOpenRequestA"}}},
      {"connect to a server over TCP",
       {{"ws2_32", "socket"}, {"ws2_32", "connect"}, {"ws2_32", "send"}},
       {{"mylib", "socket"}, {"mylib", "connect"}, {"mylib", "send"}}},
      {"accept connections over TCP",
       {{"wsock32", "bind"}, {"wsock32", "listen"}, {"wsock32", "accept"}},
       {{"wsock32", "bind"}, {"wsock32", "listen"}}},
      {"query DNS records", {{"dnsapi", "DnsQuery_A"}}, {{"ws2_32", "gethostbyname"}}},
      {"check for an internet connection", {{"wininet", "InternetGetConnectedState"}}, {{"wininet", "InternetOpenA"}}},
      {"run a shell for a remote operator",
       {{"kernel32", "CreatePipe"},
        {"kernel32", "CreateProcessA"},
        {"ws2_32", "socket"},
        {"ws2_32", "connect"},
        {"ws2_32", "recv"}},
       {{"kernel32", "CreatePipe"}, {"kernel32", "CreateProcessA"}, {"kernel32", "ReadFile"}}},
      {"hide from the task list", {{"kernel32", "RegisterServiceProcess"}}, {{"advapi32", "RegisterServiceCtrlHandlerA"}}},
      {"take over the mouse and keyboard", {{"user32", "SwapMouseButton"}}, {{"user32", "SetDoubleClickTime"}}},
      {"spread to removable drives through autorun.inf",
       {{"kernel32", "GetDriveTypeA"}, {"kernel32", "WritePrivateProfileStringA"}, {"kernel32", "SetFileAttributesA"}},
       {{"kernel32", "GetDriveTypeA"}, {"kernel32", "WritePrivateProfileStringA"}, {"kernel32", "GetFileAttributesA"}}},
      {"end processes found in the process list",
       {{"kernel32", "CreateToolhelp32Snapshot"},
        {"kernel32", "Process32First"},
        {"kernel32", "Process32Next"},
        {"kernel32", "OpenProcess"},
        {"kernel32", "TerminateProcess"}},
       {{"kernel32", "CreateToolhelp32Snapshot"},
        {"kernel32", "Process32First"},
        {"kernel32", "OpenProcess"},
        {"kernel32", "TerminateProcess"}}},
      {"install a service",
       {{"advapi32", "OpenSCManagerA"}, {"advapi32", "CreateServiceA"}},
       {{"advapi32", "OpenSCManagerA"}, {"advapi32", "OpenServiceA"}}},
      {"start a service",
       {{"advapi32", "OpenSCManagerA"}, {"advapi32", "OpenServiceA"}, {"advapi32", "StartServiceA"}},
       {{"advapi32", "OpenSCManagerA"}, {"advapi32", "OpenServiceA"}, {"advapi32", "QueryServiceStatus"}}},
      {"stop, change or delete a service",
       {{"advapi32", "OpenSCManagerA"}, {"advapi32", "OpenServiceA"}, {"advapi32", "ControlService"}},
       {{"advapi32", "OpenSCManagerA"}, {"advapi32", "OpenServiceA"}, {"advapi32", "StartServiceA"}}},
      {"load a kernel driver", {{"ntdll", "NtLoadDriver"}}, {{"ntdll", "NtUnloadDriver"}}},
      {"enable a privilege of the process token",
       {{"advapi32", "OpenProcessToken"}, {"advapi32", "LookupPrivilegeValueA"}, {"ntdll", "NtAdjustPrivilegesToken"}},
       {{"advapi32", "OpenProcessToken"}, {"advapi32", "GetTokenInformation"}}},
      {"act with another process's token",
       {{"advapi32", "DuplicateTokenEx"}, {"advapi32", "CreateProcessWithTokenW"}},
       {{"advapi32", "DuplicateTokenEx"}, {"kernel32", "CreateProcessA"}}},
      {"start a process under another parent",
       {{"kernel32", "InitializeProcThreadAttributeList"},
        {"kernel32", "UpdateProcThreadAttribute"},
        {"kernel32", "CreateProcessW"}},
       {{"kernel32", "InitializeProcThreadAttributeList"}, {"kernel32", "CreateProcessW"}}},
      {"replace or delete files at the next restart",
       {{"kernel32", "MoveFileExA"}, {"user32", "ExitWindowsEx"}},
       {{"kernel32", "MoveFileExA"}}},
      {"run programs on another desktop",
       {{"user32", "CreateDesktopA"}, {"kernel32", "CreateProcessA"}},
       {{"user32", "OpenDesktopA"}, {"kernel32", "CreateProcessA"}}},
      {"list running processes",
       {{"kernel32", "CreateToolhelp32Snapshot"}, {"kernel32", "Process32First"}, {"kernel32", "Process32Next"}},
       {{"kernel32", "CreateToolhelp32Snapshot"}, {"kernel32", "Process32First"}}},
      {"list the modules of a process", {{"psapi", "EnumProcessModules"}}, {{"psapi", "GetModuleFileNameExA"}}},
      {"list the windows of other programs",
       {{"user32", "EnumWindows"}, {"user32", "GetWindowTextA"}},
       {{"user32", "GetForegroundWindow"}, {"user32", "GetWindowTextA"}}},
      {"list drives and their kinds",
       {{"kernel32", "GetLogicalDrives"}, {"kernel32", "GetDriveTypeA"}},
       {{"kernel32", "GetLogicalDrives"}}},
      {"copy files to removable drives",
       {{"kernel32", "GetLogicalDriveStringsA"}, {"kernel32", "GetDriveTypeA"}, {"kernel32", "CopyFileA"}},
       {{"kernel32", "GetDriveTypeA"}, {"kernel32", "CopyFileA"}}},
      {"get the user and computer names",
       {{"advapi32", "GetUserNameA"}, {"kernel32", "GetComputerNameA"}},
       {{"advapi32", "GetUserNameA"}}},
      {"list user accounts", {{"netapi32", "NetUserEnum"}}, {{"netapi32", "NetUserGetInfo"}}},
      {"list network shares", {{"netapi32", "NetShareEnum"}}, {{"netapi32", "NetShareGetInfo"}}},
      {"list computers on the network",
       {{"mpr", "WNetOpenEnumA"}, {"mpr", "WNetEnumResourceA"}},
       {{"mpr", "WNetOpenEnumA"}}},
      {"list installed software", {{"msi", "MsiEnumProductsA"}}, {{"msi", "MsiGetProductInfoA"}}},
      {"read the network configuration", {{"iphlpapi", "GetAdaptersInfo"}}, {{"iphlpapi", "GetIfTable"}}},
      {"list network connections", {{"iphlpapi", "GetExtendedTcpTable"}}, {{"iphlpapi", "GetIfTable"}}},
      {"shut down or restart Windows", {{"user32", "ExitWindowsEx"}}, {{"user32", "LockWorkStation"}}},
      {"terminate other processes",
       {{"ntdll", "NtOpenProcess"}, {"kernel32", "TerminateProcess"}},
       {{"kernel32", "GetCurrentProcess"}, {"kernel32", "TerminateProcess"}}},
      {"encrypt files with CryptoAPI",
       {{"advapi32", "CryptAcquireContextA"},
        {"advapi32", "CryptImportKey"},
        {"advapi32", "CryptEncrypt"},
        {"kernel32", "FindFirstFileA"},
        {"kernel32", "FindNextFileA"}},
       {{"advapi32", "CryptAcquireContextA"},
        {"advapi32", "CryptImportKey"},
        {"advapi32", "CryptDecrypt"},
        {"kernel32", "FindFirstFileA"},
        {"kernel32", "FindNextFileA"}}},
      {"clear Windows event logs", {{"advapi32", "ClearEventLogA"}}, {{"advapi32", "OpenEventLogA"}}},
      {"copy a file's times to another file",
       {{"kernel32", "GetFileTime"}, {"kernel32", "SetFileTime"}},
       {{"kernel32", "SetFileTime"}}},
      {"link functions at run time",
       {{"kernel32", "LoadLibraryA"}, {"kernel32", "GetProcAddress"}},
       {{"kernel32", "GetModuleHandleA"}, {"kernel32", "GetProcAddress"}}},
  };
  // The same vector is returned on every call, so both tests that walk the rows see the same rows.
  return cases;
}

// The rules over ActiveX components: each component a file and a ProgID.
const std::vector<BuiltinCase>& ComponentCases() {
  // Here the near miss is a pair of other controls, one of them also network-related, rather than
  // the Winsock control.
  static const std::vector<BuiltinCase> cases = {
      {"talk over the network through the Winsock control",
       {{"MSWINSCK.OCX", "MSWinsockLib.Winsock"}},
       {{"MSINET.OCX", "InetCtlsObjects.Inet"}, {"MSCOMCTL.OCX", "MSComctlLib.ListView"}}},
  };
  // Shares the built-in name space with Cases(); the uniqueness test merges both lists before
  // comparing them with the rule set.
  return cases;
}

// A single test walks every row, so a failure message has to carry the rule name to show which row
// broke.
TEST(BuiltinRulesTest, FireOnTheirDefiningSetAndNotOnANearMiss) {
  // One ImageMatcher for the whole loop; each Match call replaces the span returned by the one
  // before it.
  ImageMatcher images;
  for (const BuiltinCase& c : Cases()) {
    // Adds the rule name to every failure raised inside this loop iteration.
    SCOPED_TRACE(c.rule);
    const Capability* capability = Find(images.Match(c.fires), c.rule);
    // ASSERT, because the next lines dereference the pointer; it ends the whole test at the first
    // rule that does not fire.
    ASSERT_NE(capability, nullptr);
    // For a row with three fired declares this builds {0, 1, 2}: the rule must report every
    // declare of its defining set, each by its position in the image.
    std::vector<std::uint32_t> every(c.fires.size());
    for (std::uint32_t i = 0; i < every.size(); ++i) every[i] = i;
    // Checked before the near miss is matched, because matching again invalidates the span that
    // capability points into.
    EXPECT_EQ(Declares(*capability), every);
    // The near miss is loaded as a separate image on the same loader and matcher, and the rule
    // must be absent from its results.
    EXPECT_EQ(Find(images.Match(c.nearMiss), c.rule), nullptr);
  }
  // Component rows go through MatchComponents, so their images carry a project and no declares.
  for (const BuiltinCase& c : ComponentCases()) {
    SCOPED_TRACE(c.rule);
    const Capability* capability = Find(images.MatchComponents(c.fires), c.rule);
    ASSERT_NE(capability, nullptr);
    // With no declares in the image, the indices start at 0 and count the component rows, one per
    // component in the case.
    std::vector<std::uint32_t> every(c.fires.size());
    for (std::uint32_t i = 0; i < every.size(); ++i) every[i] = i;
    EXPECT_EQ(Declares(*capability), every) << "the rows of the components, after no declares";
    // The near-miss controls are loaded the same way, and this rule must not appear among the
    // results.
    EXPECT_EQ(Find(images.MatchComponents(c.nearMiss), c.rule), nullptr);
  }
}

// Keeps the table and the rule set in step: every built-in rule has exactly one row, and no row
// names a rule that does not exist.
TEST(BuiltinRulesTest, EachHasARowAbove) {
  // A set of names, so that inserting the same name twice can be detected.
  std::set<std::string> rows;
  // insert returns false as its second member when the name is already there, which flags a row
  // written twice.
  for (const BuiltinCase& c : Cases()) EXPECT_TRUE(rows.insert(c.rule).second) << "two rows for " << c.rule;
  for (const BuiltinCase& c : ComponentCases()) EXPECT_TRUE(rows.insert(c.rule).second) << "two rows for " << c.rule;
  std::set<std::string> builtin;
  // The built-in names also go into a set, so the comparison below is between sets of distinct
  // names, not between counts.
  for (const Rule& rule : BuiltinRuleSet().Rules()) builtin.insert(rule.name);
  // Fails both when a rule has no row and when a row names no rule.
  EXPECT_EQ(rows, builtin);
}

// An MBC entry as the catalogue writes it: "Objective::Behavior [B0001]" or
// "Objective::Behavior::Method [B0001.008]", a method of an enhanced ATT&CK
// technique "[E1113.m01]".
bool IsMbcEntry(const std::string& entry) {
  // The first segment starts with a capital and holds no colons or brackets, followed by one or
  // two "::" segments, a space, and an id in brackets. The id is B, C, E or F with four digits,
  // optionally followed by ".ddd" or ".mdd". "[T1489]" fails on its letter, "[C018]" on its digit
  // count, and "Terminate Process [C0018]" because it has no "::".
  static const std::regex form(R"([A-Z][^:\[\]]*(::[^:\[\]]+){1,2} \[[BCEF][0-9]{4}(\.([0-9]{3}|m[0-9]{2}))?\])");
  // regex_match requires the whole string to fit the pattern, so any trailing text after the
  // closing bracket fails it.
  return std::regex_match(entry, form);
}

// Checks the pattern itself first, accepting and rejecting known forms, and then holds every
// built-in rule to the metadata rules.
TEST(BuiltinRulesTest, SayWhatTheyFindAndWhichTechniqueOrBehavior) {
  // Has one "::" segment and a C id with four digits.
  EXPECT_TRUE(IsMbcEntry("Process::Terminate Process [C0018]"));
  // Has two segments, with an E id followed by the ".m01" method suffix.
  EXPECT_TRUE(IsMbcEntry("Collection::Screen Capture::WinAPI [E1113.m01]"));
  EXPECT_FALSE(IsMbcEntry("Terminate Process [C0018]"));
  EXPECT_FALSE(IsMbcEntry("Process::Terminate Process [T1489]"));
  EXPECT_FALSE(IsMbcEntry("Process::Terminate Process [C018]"));
  // Every built-in rule is checked, not only the ones that have rows above.
  for (const Rule& rule : BuiltinRuleSet().Rules()) {
    SCOPED_TRACE(rule.name);
    // Rules coming from BuiltinRuleSet must carry the builtin flag.
    EXPECT_TRUE(rule.builtin);
    // The source path must sit under rules/ and end in .yml.
    EXPECT_TRUE(rule.file.starts_with("rules/") && rule.file.ends_with(".yml")) << rule.file;
    EXPECT_FALSE(rule.space.empty());
    EXPECT_FALSE(rule.description.empty());
    // The description must be a single line, with no newline anywhere in it.
    EXPECT_EQ(rule.description.find('\n'), std::string::npos);
    // A building block carries only the behavior; a rule that makes a technique names it.
    EXPECT_FALSE(rule.attack.empty() && rule.mbc.empty());
    // Each MBC entry has to fit the catalogue form checked at the top of this test.
    for (const std::string& entry : rule.mbc) EXPECT_TRUE(IsMbcEntry(entry)) << entry;
  }
}

// A whole declare table together with the exact set of ATT&CK ids it should produce.
struct TableCase {
  const char* what;
  std::vector<Named> declares;
  std::set<std::string> techniques;  // the ATT&CK ids of every rule that fires
};

// Declare tables of the kinds a review of VB6 programs met, reduced to the
// declares that matter: malware habits that must be seen with their technique,
// and benign programs that must get no technique they do not use.
const std::vector<TableCase>& Tables() {
  // Each table is loaded as its own image. An empty technique set means no rule with an ATT&CK
  // entry may fire, though rules that carry only MBC entries can still fire without failing the
  // test.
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
  // Returned by reference to one static vector, built on first use.
  return tables;
}

// Compares sets of technique ids rather than rule names, so tables pass or fail on the techniques
// they would show.
TEST(BuiltinRulesTest, SeeMalwareHabitsWithTheirTechniqueAndBenignProgramsWithout) {
  ImageMatcher images;
  for (const TableCase& table : Tables()) {
    SCOPED_TRACE(table.what);
    // A set, so the same id named by two rules that both fire counts once.
    std::set<std::string> techniques;
    // Collects the names of the rules that fired, purely for the failure message.
    std::string fired;
    // Walks the span before the next Match call replaces it.
    for (const Capability& capability : images.Match(table.declares)) {
      fired += " '" + capability.rule->name + "'";
      // Only the id from each entry takes part in the comparison; it is copied into a std::string
      // because it is stored in a set of strings.
      for (const std::string& entry : capability.rule->attack) techniques.insert(std::string(AttackId(entry)));
    }
    // Fails on a missing id and on an extra one alike; the message lists the rules that fired, so
    // an unexpected technique can be traced back to its rule.
    EXPECT_EQ(techniques, table.techniques) << "rules that fired:" << fired;
  }
}

// A fuller hollowing table than the row above: the write here is kernel32's WriteProcessMemory,
// not ntdll's, and the unmap and resume declares are added.
TEST(BuiltinRulesTest, ReportHollowingWithItsTechniqueAndItsFiveDeclares) {
  ImageMatcher images;
  // Five declares written in this order, so they take image positions 0 through 4.
  const std::vector<Named> declares = {{"kernel32", "CreateProcessA"},
                                       {"ntdll", "NtUnmapViewOfSection"},
                                       {"kernel32", "WriteProcessMemory"},
                                       {"kernel32", "SetThreadContext"},
                                       {"kernel32", "ResumeThread"}};
  // Looked up by the rule's exact name, as in the table rows.
  const Capability* hollowing = Find(images.Match(declares), "hollow out a new process");
  ASSERT_NE(hollowing, nullptr);
  // Exactly one ATT&CK entry, so the index below always exists.
  ASSERT_EQ(hollowing->rule->attack.size(), 1u);
  // The id taken from that entry, which is process hollowing's sub-technique.
  EXPECT_EQ(AttackId(hollowing->rule->attack[0]), "T1055.012");
  // All five declares must be reported, including the two that the rule's own row does not need in
  // order to fire.
  EXPECT_EQ(Declares(*hollowing), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace brasq::capabilities
