// Brasquellotherin.exe as a user meets it: the first start registers the
// Explorer verb, and the verb's command, read back from the registry with %1
// replaced by a file as Explorer does, starts the program showing that file.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/fixtures/fixture_folder.h"
#include "tests/wine_startup/registry_probe.h"
#include "tests/wine_startup/remote_program.h"

namespace brasq {
namespace {

using namespace brasq::testing;
using fixtures::FixtureFolder;

// The program beside this test (the build puts both in one folder).
std::filesystem::path BuiltProgram() {
  return std::filesystem::path(OwnModulePath()).parent_path() / L"Brasquellotherin.exe";
}

// The command of the verb with %1 replaced by `file`, and the environment
// variables of the expandable text expanded, as Explorer runs it.
std::wstring ExplorerCommand(const std::wstring& registered, const std::wstring& file) {
  std::wstring command = registered;
  command.replace(command.find(L"%1"), 2, file);
  std::wstring expanded(32768, L'\0');
  const DWORD length = ::ExpandEnvironmentStringsW(command.c_str(), expanded.data(), 32768);
  expanded.resize(length ? length - 1 : 0);
  return expanded;
}

class ExplorerVerbTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearProgramRegistry(); }
  void TearDown() override { ClearProgramRegistry(); }

  // Both the copy of the program and the file live in folders whose names the
  // ANSI code page cannot hold.
  FixtureFolder programFolder{L"brasq e2e 한글 ελ 工具"};
  FixtureFolder files{L"brasq e2e files 한글 ελ 工具"};
};

TEST_F(ExplorerVerbTest, FirstStartRegistersTheVerbWhoseCommandOpensTheFile) {
  // The program's path is longer than 260 bytes in code page 936, where each
  // of these Chinese characters takes two (a longer path in characters cannot
  // be started under Wine: CreateProcess refuses it).
  std::filesystem::path deep = programFolder.Path();
  while (deep.native().size() < 200) deep /= L"工具文件夹 한글 εργαλεία";
  std::filesystem::create_directories(deep);
  const std::filesystem::path program = deep / L"Brasquellotherin.exe";
  std::filesystem::copy_file(BuiltProgram(), program);
  BOOL lossy = FALSE;
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, program.c_str(), -1, nullptr, 0, nullptr, &lossy);
  ASSERT_TRUE(lossy);

  // First start, with an empty store and no file.
  {
    RemoteProgram first(L"\"" + program.native() + L"\"");
    EXPECT_TRUE(first.Rows().empty());
    EXPECT_EQ(first.Close(), 0u);
  }
  for (const wchar_t* fileClass : kFileClasses) ExpectVerbRegistered(fileClass, program.native());
  EXPECT_EQ(ReadSettingValue(L"AssocMenu"), L"True");
  EXPECT_EQ(ReadSettingValue(L"WindowState"), L"0");

  const std::optional<StoredValue> registered = ReadValue(HKEY_CLASSES_ROOT, CommandKeyOf(L"dllfile"), L"");
  ASSERT_TRUE(registered);
  // Were the next start to register again, these keys would come back.
  for (const wchar_t* fileClass : kFileClasses) DeleteTree(HKEY_CLASSES_ROOT, VerbKeyOf(fileClass));

  const std::wstring image = files.WriteImage(
      L"three declares.dll", {{"kernel32", "GetTickCount"}, {"user32.dll", "MessageBoxW"}, {"winmm", "timeGetTime"}});
  RemoteProgram opened(ExplorerCommand(registered->text, image));
  using Rows = std::vector<std::pair<std::wstring, std::wstring>>;
  EXPECT_EQ(
      opened.Rows(),
      (Rows{{L"GetTickCount", L"kernel32.dll"}, {L"MessageBoxW", L"user32.dll"}, {L"timeGetTime", L"winmm.dll"}}));
  EXPECT_EQ(opened.Panel(1), L"计数: 3");
  EXPECT_EQ(opened.Panel(2), image);
  EXPECT_EQ(opened.Close(), 0u);

  for (const wchar_t* fileClass : kFileClasses) EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, VerbKeyOf(fileClass)));
}

}  // namespace
}  // namespace brasq
