// Each built-in rule on a small image whose declares are its defining set,
// where it fires reporting every one of them, and on a near miss, where it
// does not: images written by the fixture writer and loaded by the loader, as
// the programs meet them.
#include "capabilities/builtin_rules.h"

#include <gtest/gtest.h>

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

struct Named {
  const char* library;
  const char* function;
};

struct BuiltinCase {
  const char* rule;
  std::vector<Named> fires;
  std::vector<Named> nearMiss;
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

 private:
  Loader loader_;
  Matcher matcher_{BuiltinRuleSet()};
};

const std::vector<BuiltinCase>& Cases() {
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
       {{"kernel32", "CreateProcessA"},
        {"ntdll", "NtUnmapViewOfSection"},
        {"kernel32", "WriteProcessMemory"},
        {"kernel32", "SetThreadContext"},
        {"kernel32", "ResumeThread"}},
       {{"kernel32", "CreateProcessA"},
        {"kernel32", "UnmapViewOfFile"},
        {"kernel32", "WriteProcessMemory"},
        {"kernel32", "SetThreadContext"},
        {"kernel32", "ResumeThread"}}},
      {"hijack a thread of another process",
       {{"kernel32", "VirtualAllocEx"},
        {"kernel32", "WriteProcessMemory"},
        {"kernel32", "SetThreadContext"},
        {"kernel32", "SuspendThread"}},
       {{"kernel32", "VirtualAllocEx"},
        {"kernel32", "WriteProcessMemory"},
        {"kernel32", "GetThreadContext"},
        {"kernel32", "SuspendThread"}}},
      {"map a shared section into another process",
       {{"ntdll", "NtCreateSection"}, {"ntdll", "NtMapViewOfSection"}},
       {{"kernel32", "CreateFileMappingA"}, {"kernel32", "MapViewOfFile"}}},
      {"run machine code through CallWindowProc",
       {{"kernel32", "VirtualProtect"}, {"user32", "CallWindowProcA"}},
       {{"user32", "SetWindowLongA"}, {"user32", "CallWindowProcA"}}},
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
       {{"user32", "GetAsyncKeyState"}, {"user32", "GetKeyState"}}},
      {"log keystrokes with a keyboard hook",
       {{"user32", "SetWindowsHookExA"}, {"user32", "ToAscii"}},
       {{"user32", "SetWindowsHookExA"}, {"user32", "CallNextHookEx"}}},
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
      {"list credentials saved in Windows", {{"advapi32", "CredEnumerateA"}}, {{"advapi32", "CredReadA"}}},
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
       {{"advapi32", "OpenProcessToken"}, {"advapi32", "LookupPrivilegeValueA"}, {"advapi32", "AdjustTokenPrivileges"}},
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
       {{"kernel32", "OpenProcess"}, {"kernel32", "TerminateProcess"}},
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
  return cases;
}

TEST(BuiltinRulesTest, FireOnTheirDefiningSetAndNotOnANearMiss) {
  ImageMatcher images;
  for (const BuiltinCase& c : Cases()) {
    SCOPED_TRACE(c.rule);
    const Capability* capability = Find(images.Match(c.fires), c.rule);
    ASSERT_NE(capability, nullptr);
    std::vector<std::uint32_t> every(c.fires.size());
    for (std::uint32_t i = 0; i < every.size(); ++i) every[i] = i;
    EXPECT_EQ(Declares(*capability), every);
    EXPECT_EQ(Find(images.Match(c.nearMiss), c.rule), nullptr);
  }
}

TEST(BuiltinRulesTest, EachHasARowAbove) {
  std::set<std::string> rows;
  for (const BuiltinCase& c : Cases()) EXPECT_TRUE(rows.insert(c.rule).second) << "two rows for " << c.rule;
  std::set<std::string> builtin;
  for (const Rule& rule : BuiltinRuleSet().Rules()) builtin.insert(rule.name);
  EXPECT_EQ(rows, builtin);
}

TEST(BuiltinRulesTest, SayWhatTheyFindAndWhichTechnique) {
  for (const Rule& rule : BuiltinRuleSet().Rules()) {
    SCOPED_TRACE(rule.name);
    EXPECT_TRUE(rule.builtin);
    EXPECT_TRUE(rule.file.starts_with("rules/") && rule.file.ends_with(".yml")) << rule.file;
    EXPECT_FALSE(rule.space.empty());
    EXPECT_FALSE(rule.description.empty());
    EXPECT_EQ(rule.description.find('\n'), std::string::npos);
    EXPECT_FALSE(rule.attack.empty());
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
