/*
 * Writes the benchmark's program images to a folder and returns their paths, building each one
 * from options with the fixture image builder. The single images (the sample, one with
 * kManyDeclares declares, and one with none) come from fixed options. The batch images vary their
 * options by index, or draw them from two Mersenne Twister generators seeded per batch. Each
 * realistic batch uses one generator for declares, kind, alignment and layout, and a second one,
 * seeded one higher, for project facts, so neither disturbs the other's sequence. The same seed
 * writes the same files on every run.
 */
#include "bench/bench_images.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "tests/fixtures/vb_image_builder.h"

namespace brasq::bench {
namespace {

using fixtures::VbImageOptions;

// Library names mix forms with and without the ".dll" suffix. Declares pick from them by index
// modulo kLibraryCount.
constexpr const char* kLibraries[] = {"kernel32", "user32", "gdi32.dll", "advapi32", "shell32", "winmm.dll", "ole32"};
constexpr std::size_t kLibraryCount = std::size(kLibraries);

// Varies what a real batch varies: the number and names of the declares, the
// file alignment, and where the runtime stands among the imports.
VbImageOptions BatchImageOptions(std::size_t index) {
  VbImageOptions options = fixtures::SampleProgramOptions();
  // Between 0 and 11 extra declares: index 25 gives 1 and index 11 gives 11, and the pattern
  // repeats every 12 files.
  const std::size_t extra = index % 12;
  for (std::size_t k = 0; k < extra; ++k) {
    // The library rotates with index and k, so index 5 with k 2 takes kLibraries[0], since 7 mod 7
    // is 0. Names such as "Routine5_2" stay unique across the whole batch.
    options.declares.push_back(
        {kLibraries[(index + k) % kLibraryCount], "Routine" + std::to_string(index) + "_" + std::to_string(k)});
  }
  // Every fourth file (index 0, 4, 8, …) gets compact alignment. Together with the every-third
  // import order below, both apply on indices divisible by 12.
  options.compactFileAlignment = index % 4 == 0;
  // Every third file replaces the sample's imports with an order that puts the runtime's library
  // last.
  if (index % 3 == 0) options.imports = {"OLE32.DLL", "KERNEL32.DLL", "MSVBVM60.DLL"};
  return options;
}

// The pool realistic declares draw from uniformly. Libraries appear without the ".dll" suffix, and
// ordinary drawing and window functions sit beside those that capability rules look for.
constexpr WindowsFunction kWindowsFunctions[] = {
    {"kernel32", "CloseHandle"}, {"kernel32", "CreateFileA"}, {"kernel32", "ReadFile"}, {"kernel32", "WriteFile"},
    {"kernel32", "GetFileSize"}, {"kernel32", "SetFilePointer"}, {"kernel32", "GetTickCount"}, {"kernel32", "Sleep"},
    {"kernel32", "RtlMoveMemory"}, {"kernel32", "lstrlenA"}, {"kernel32", "lstrlenW"}, {"kernel32", "lstrcpyA"},
    {"kernel32", "GetModuleHandleA"}, {"kernel32", "GetModuleFileNameA"}, {"kernel32", "GetProcAddress"},
    {"kernel32", "LoadLibraryA"}, {"kernel32", "FreeLibrary"}, {"kernel32", "GetVersionExA"},
    {"kernel32", "GetSystemDirectoryA"}, {"kernel32", "GetWindowsDirectoryA"}, {"kernel32", "GetTempPathA"},
    {"kernel32", "GlobalAlloc"}, {"kernel32", "GlobalLock"}, {"kernel32", "GlobalUnlock"}, {"kernel32", "GlobalFree"},
    {"kernel32", "VirtualAlloc"}, {"kernel32", "VirtualFree"}, {"kernel32", "VirtualProtect"},
    {"kernel32", "WaitForSingleObject"}, {"kernel32", "CreateProcessA"}, {"kernel32", "OpenProcess"},
    {"kernel32", "TerminateProcess"}, {"kernel32", "GetExitCodeProcess"}, {"kernel32", "GetCurrentProcess"},
    {"kernel32", "GetCurrentProcessId"}, {"kernel32", "CreateToolhelp32Snapshot"}, {"kernel32", "Process32First"},
    {"kernel32", "Process32Next"}, {"kernel32", "FindFirstFileA"}, {"kernel32", "FindNextFileA"},
    {"kernel32", "FindClose"}, {"kernel32", "GetFileAttributesA"}, {"kernel32", "SetFileAttributesA"},
    {"kernel32", "CopyFileA"}, {"kernel32", "DeleteFileA"}, {"kernel32", "MoveFileExA"},
    {"kernel32", "GetLogicalDriveStringsA"}, {"kernel32", "GetDriveTypeA"}, {"kernel32", "GetComputerNameA"},
    {"kernel32", "GetPrivateProfileStringA"}, {"kernel32", "WritePrivateProfileStringA"},
    {"kernel32", "MultiByteToWideChar"}, {"kernel32", "WideCharToMultiByte"}, {"kernel32", "QueryPerformanceCounter"},
    {"kernel32", "WriteProcessMemory"}, {"kernel32", "ReadProcessMemory"}, {"kernel32", "VirtualAllocEx"},
    {"kernel32", "CreateRemoteThread"}, {"kernel32", "IsDebuggerPresent"}, {"kernel32", "CreatePipe"},
    {"user32", "SendMessageA"}, {"user32", "SendMessageW"}, {"user32", "PostMessageA"}, {"user32", "FindWindowA"},
    {"user32", "FindWindowExA"}, {"user32", "GetWindowTextA"}, {"user32", "SetWindowTextA"},
    {"user32", "GetWindowLongA"}, {"user32", "SetWindowLongA"}, {"user32", "CallWindowProcA"},
    {"user32", "SetWindowPos"}, {"user32", "GetWindowRect"}, {"user32", "GetClientRect"}, {"user32", "ShowWindow"},
    {"user32", "IsWindow"}, {"user32", "IsWindowVisible"}, {"user32", "GetForegroundWindow"},
    {"user32", "SetForegroundWindow"}, {"user32", "GetDesktopWindow"}, {"user32", "GetDC"}, {"user32", "ReleaseDC"},
    {"user32", "GetCursorPos"}, {"user32", "SetCursorPos"}, {"user32", "WindowFromPoint"},
    {"user32", "GetAsyncKeyState"}, {"user32", "GetKeyState"}, {"user32", "MapVirtualKeyA"},
    {"user32", "SetWindowsHookExA"}, {"user32", "UnhookWindowsHookEx"}, {"user32", "CallNextHookEx"},
    {"user32", "GetSystemMetrics"}, {"user32", "SystemParametersInfoA"}, {"user32", "FillRect"},
    {"user32", "DrawTextA"}, {"user32", "InvalidateRect"}, {"user32", "ReleaseCapture"}, {"user32", "SetParent"},
    {"user32", "EnumWindows"}, {"user32", "GetClassNameA"}, {"user32", "OpenClipboard"},
    {"user32", "GetClipboardData"}, {"user32", "SetClipboardData"}, {"user32", "CloseClipboard"},
    {"user32", "ExitWindowsEx"}, {"user32", "keybd_event"}, {"user32", "mouse_event"}, {"user32", "MessageBoxA"},
    {"gdi32", "BitBlt"}, {"gdi32", "StretchBlt"}, {"gdi32", "CreateCompatibleDC"}, {"gdi32", "CreateCompatibleBitmap"},
    {"gdi32", "SelectObject"}, {"gdi32", "DeleteObject"}, {"gdi32", "DeleteDC"}, {"gdi32", "CreateSolidBrush"},
    {"gdi32", "CreateFontIndirectA"}, {"gdi32", "SetTextColor"}, {"gdi32", "SetBkMode"}, {"gdi32", "GetPixel"},
    {"gdi32", "SetPixelV"}, {"gdi32", "GetDIBits"}, {"gdi32", "CreateRectRgn"}, {"gdi32", "CombineRgn"},
    {"gdi32", "GetDeviceCaps"}, {"advapi32", "RegOpenKeyExA"}, {"advapi32", "RegQueryValueExA"},
    {"advapi32", "RegSetValueExA"}, {"advapi32", "RegCreateKeyExA"}, {"advapi32", "RegCloseKey"},
    {"advapi32", "RegDeleteKeyA"}, {"advapi32", "GetUserNameA"}, {"advapi32", "OpenProcessToken"},
    {"advapi32", "LookupPrivilegeValueA"}, {"advapi32", "AdjustTokenPrivileges"}, {"advapi32", "OpenSCManagerA"},
    {"advapi32", "CreateServiceA"}, {"advapi32", "CryptAcquireContextA"}, {"advapi32", "CryptCreateHash"},
    {"advapi32", "CryptHashData"}, {"shell32", "ShellExecuteA"}, {"shell32", "SHGetPathFromIDListA"},
    {"shell32", "SHBrowseForFolderA"}, {"shell32", "SHGetSpecialFolderLocation"}, {"shell32", "Shell_NotifyIconA"},
    {"shell32", "SHFileOperationA"}, {"comdlg32", "GetOpenFileNameA"}, {"comdlg32", "GetSaveFileNameA"},
    {"comdlg32", "ChooseColorA"}, {"ole32", "CoTaskMemFree"}, {"ole32", "CoCreateGuid"},
    {"oleaut32", "OleCreatePictureIndirect"}, {"oleaut32", "SysAllocString"}, {"winmm", "PlaySoundA"},
    {"winmm", "mciSendStringA"}, {"winmm", "timeGetTime"}, {"winmm", "waveInOpen"}, {"ws2_32", "WSAStartup"},
    {"ws2_32", "WSACleanup"}, {"ws2_32", "socket"}, {"ws2_32", "connect"}, {"ws2_32", "send"}, {"ws2_32", "recv"},
    {"ws2_32", "closesocket"}, {"ws2_32", "gethostbyname"}, {"ws2_32", "inet_addr"}, {"ws2_32", "htons"},
    {"wininet", "InternetOpenA"}, {"wininet", "InternetOpenUrlA"}, {"wininet", "InternetReadFile"},
    {"wininet", "InternetCloseHandle"}, {"wininet", "InternetGetConnectedState"}, {"urlmon", "URLDownloadToFileA"},
    {"ntdll", "NtQueryInformationProcess"}, {"ntdll", "NtUnmapViewOfSection"}, {"ntdll", "RtlGetVersion"},
    {"psapi", "EnumProcesses"}, {"psapi", "EnumProcessModules"}, {"psapi", "GetModuleFileNameExA"},
    {"msvbvm60", "VarPtr"}, {"comctl32", "InitCommonControlsEx"}, {"uxtheme", "SetWindowTheme"},
};

// What a real program's header says of its project, drawn from `random`: a
// name, its forms, modules and classes, and now and then the ActiveX controls
// it uses and functions a type library binds through its PE import table.
void AddProjectFacts(std::mt19937& random, VbImageOptions& options) {
  fixtures::StoredProject project;
  // Names run from Project0 to Project999. The exe name copies this value, so this line must come
  // before the next.
  project.name = "Project" + std::to_string(random() % 1000);
  project.exeName = *project.name;
  // About six projects in seven are native code; the flag is false only when the draw is a
  // multiple of 7.
  project.nativeCode = random() % 7 != 0;
  constexpr std::uint32_t kKinds[] = {0x18083, 0x18001, 0x118003};  // form, module, class
  // One to twelve objects, each with a kind drawn from kKinds and a number below 40.
  const auto objects = static_cast<std::uint32_t>(1 + random() % 12);
  for (std::uint32_t k = 0; k < objects; ++k) {
    project.objects.push_back({"Object" + std::to_string(k), kKinds[random() % std::size(kKinds)],
                               static_cast<std::uint32_t>(random() % 40)});
  }
  // Each control has its own one-in-three draw, so a project gets anywhere from none to all three.
  // The fourth field is left empty.
  constexpr std::array<const char*, 3> kControls[] = {{"MSWINSCK.OCX", "MSWinsockLib", "Winsock"},
                                                      {"MSCOMCTL.OCX", "MSComctlLib", "ListView"},
                                                      {"COMDLG32.OCX", "MSComDlg", "CommonDialog"}};
  for (const auto& control : kControls) {
    if (random() % 3 == 0) project.components.push_back({control[0], control[1], control[2], {}});
  }
  options.project = std::move(project);
  // In one project in four, this draw replaces the imports and adds imported functions. It follows
  // the control draws, so reordering the draws above changes which projects get them.
  if (random() % 4 == 0) {
    options.imports = {"USER32.DLL", "KERNEL32.DLL", "MSVBVM60.DLL"};
    options.importedFunctions = {{{"SendMessageA"}, {"GetWindowTextA"}}, {{"QueryPerformanceCounter"}}};
  }
}

// A fixed seed: every run measures the same files. Declared names are made up,
// or with `windowsNames` drawn from kWindowsFunctions. The project's facts are
// drawn from `facts`, so that the rest of the batch stays as it was before
// images had them.
VbImageOptions RealisticImageOptions(std::mt19937& random, std::mt19937& facts, bool windowsNames) {
  // Draws only from `random`, which keeps the facts generator's sequence apart.
  const auto uniform = [&random](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  VbImageOptions options;
  // Between 5 and 64 declares per image.
  const int declares = 5 + static_cast<int>(random() % 60);
  for (int k = 0; k < declares; ++k) {
    if (windowsNames) {
      // Uniform over the pool, so one image may declare the same function twice.
      const WindowsFunction& declared = kWindowsFunctions[random() % std::size(kWindowsFunctions)];
      options.declares.push_back({declared.library, declared.function});
      continue;
    }
    // Made-up names run from Declared0 to Declared99999. This branch takes two draws per declare,
    // against one in the named branch, so windowsNames shifts every later draw.
    options.declares.push_back({kLibraries[random() % kLibraryCount], "Declared" + std::to_string(random() % 100'000)});
  }
  // One image in five is a library rather than a program.
  if (random() % 5 == 0) options.kind = fixtures::ImageKind::Library;
  options.compactFileAlignment = random() % 2 == 0;

  // Sizes from 64 to 512 KiB, most near the small end; the names somewhere after
  // the first quarter of the code.
  const double size = 64 * 1024 + 448 * 1024 * std::pow(uniform(0, 1), 3);
  // Cubing a uniform draw skews sizes toward the small end: u = 0.5 gives 64 KiB + 448 KiB × 0.125
  // = 120 KiB. The names then fall between 24 KiB and 90% of that size.
  const double namesAt = uniform(24 * 1024, 0.9 * size);
  fixtures::Spread spread;
  // Byte gaps between structures: up to 12 KiB after the VB header, up to 6 KiB after the project
  // info, and up to 2 KiB after the table.
  spread.afterVBHeader = static_cast<std::uint32_t>(uniform(1024, 12 * 1024));
  spread.afterProjectInfo = static_cast<std::uint32_t>(uniform(0, 6 * 1024));
  spread.afterTable = static_cast<std::uint32_t>(uniform(0, 2 * 1024));
  // Bytes laid down before the names: 0x1000, plus the gaps, plus 16 bytes per declare. The gap
  // after the records then brings the names to namesAt.
  const double used = 0x1000 + spread.afterVBHeader + spread.afterProjectInfo + spread.afterTable + 16 * declares;
  // Clamped at zero, so a namesAt inside the used bytes just puts the names straight after the
  // records. Example: namesAt 60,000 and used 4096 + 8000 + 3000 + 1000 + 16 × 40 = 16,736 give a
  // gap of 43,264.
  spread.afterRecords = static_cast<std::uint32_t>(std::max(0.0, namesAt - used));
  // Pads after the names up to the drawn size, allowing 24 bytes per declare for the names; this
  // is also clamped at zero.
  spread.afterNames = static_cast<std::uint32_t>(std::max(0.0, size - namesAt - 24.0 * declares));
  options.spread = spread;
  AddProjectFacts(facts, options);
  return options;
}

// Files are named prefix, index and ".exe", libraries included. The returned paths keep the
// batch's order.
std::vector<PathText> WriteRealisticBatch(const std::filesystem::path& folder, const std::string& prefix,
                                          std::size_t count, std::uint32_t seed, bool windowsNames) {
  std::mt19937 random(seed);
  // Seeded one above `random`, so a batch's two sequences differ, yet both repeat on every run.
  std::mt19937 facts(seed + 1);
  std::vector<PathText> paths;
  paths.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::filesystem::path path = folder / (prefix + std::to_string(i) + ".exe");
    // Images are built in index order, and each consumes its draws in turn; building them in
    // another order would change every file.
    fixtures::BuildVbImage(RealisticImageOptions(random, facts, windowsNames)).WriteTo(path);
    paths.push_back(path.native());
  }
  return paths;
}

}  // namespace

PathText WriteSampleImage(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / "sample.exe";
  fixtures::BuildVbImage(fixtures::SampleProgramOptions()).WriteTo(path);
  return path.native();
}

PathText WriteManyDeclaresImage(const std::filesystem::path& folder) {
  VbImageOptions options;
  // Declare i uses library i mod 7 and a name made unique by i.
  for (int i = 0; i < kManyDeclares; ++i) {
    options.declares.push_back({kLibraries[i % kLibraryCount], "DeclaredFunction" + std::to_string(i)});
  }
  const std::filesystem::path path = folder / "many-declares.exe";
  fixtures::BuildVbImage(options).WriteTo(path);
  return path.native();
}

PathText WriteNoDeclaresImage(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / "no-declares.exe";
  // Default options give no declares and the builder's defaults for everything else.
  fixtures::BuildVbImage(VbImageOptions{}).WriteTo(path);
  return path.native();
}

std::vector<PathText> WriteBatchImages(const std::filesystem::path& folder) {
  std::vector<PathText> paths;
  paths.reserve(kBatchFiles);
  // Files run from program0.exe upward; their shapes repeat with the index's remainders modulo 12,
  // 4 and 3.
  for (std::size_t i = 0; i < kBatchFiles; ++i) {
    const std::filesystem::path path = folder / ("program" + std::to_string(i) + ".exe");
    fixtures::BuildVbImage(BatchImageOptions(i)).WriteTo(path);
    paths.push_back(path.native());
  }
  return paths;
}

std::vector<PathText> WriteRealisticImages(const std::filesystem::path& folder) {
  // Each batch has its own fixed seed, so the realistic batch and the Windows API batch draw
  // different files.
  return WriteRealisticBatch(folder, "realistic", kRealisticFiles, 20261213, false);
}

// A view over the static table, valid for the whole life of the program.
std::span<const WindowsFunction> WindowsFunctions() { return kWindowsFunctions; }

std::vector<PathText> WriteWindowsApiImages(const std::filesystem::path& folder) {
  // Uses the same layout draws as the realistic batch, but with named declares, which take one
  // draw each instead of two.
  return WriteRealisticBatch(folder, "windows-api", kWindowsApiFiles, 20261214, true);
}

}  // namespace brasq::bench
