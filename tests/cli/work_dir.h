#pragma once
// Each CLI test runs inside a fresh fixture folder that holds its files, so
// paths in the expected output are short relative names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/path_text.h"
#include "tests/fixtures/fixture_folder.h"
#include "tests/fixtures/vb_image_builder.h"

namespace brasq::cli::testing {

// A program image whose only declares are `declares`.
inline fixtures::VbImageOptions Declaring(std::vector<fixtures::StoredDeclare> declares) {
  fixtures::VbImageOptions options;
  options.declares = std::move(declares);
  return options;
}

class WorkDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.Path());
  }

  // The folder goes with the test object, after the test has left it.
  void TearDown() override { std::filesystem::current_path(previous_); }

  static void WriteImage(const std::filesystem::path& name, const fixtures::VbImageOptions& options) {
    fixtures::BuildVbImage(options).WriteTo(name);
  }

  static void WriteText(const std::filesystem::path& name, std::string_view text) {
    std::ofstream(name, std::ios::binary) << text;
  }

  // The files most tests need: a loadable sample, a program with no declares,
  // and a file that is no image at all.
  static void WriteStandardFiles() {
    WriteImage("sample.exe", fixtures::SampleProgramOptions());
    WriteImage("empty.exe", Declaring({}));
    WriteText("notvb.txt", "just some text, no MZ header");
  }

  const std::filesystem::path& Dir() const { return folder_.Path(); }
  const fixtures::FixtureFolder& Folder() const { return folder_; }

 private:
  const fixtures::FixtureFolder folder_{"brasq-cli"};
  std::filesystem::path previous_;
};

// An argument as the system would pass it, from UTF-8 text.
inline PathText Arg(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).native();
}

// The sample program's rows in the text format.
inline constexpr std::string_view kSampleText =
    "GetTickCount                                      kernel32.dll\n"
    "MessageBoxA                                       user32.dll\n"
    "Sleep                                             kernel32.dll\n"
    "RegOpenKeyExA                                     advapi32.dll\n"
    "ShellExecuteA                                     shell32.dll\n";

inline constexpr std::string_view kSampleImportsJson =
    "[{\"function\":\"GetTickCount\",\"library\":\"kernel32.dll\"},"
    "{\"function\":\"MessageBoxA\",\"library\":\"user32.dll\"},"
    "{\"function\":\"Sleep\",\"library\":\"kernel32.dll\"},"
    "{\"function\":\"RegOpenKeyExA\",\"library\":\"advapi32.dll\"},"
    "{\"function\":\"ShellExecuteA\",\"library\":\"shell32.dll\"}]";

// The sample's declare hash: the MD5 of "kernel32.gettickcount,user32.messageboxa,
// kernel32.sleep,advapi32.regopenkeyexa,shell32.shellexecutea".
inline constexpr std::string_view kSampleDeclhash = "47f870843fc77a15b32a0bdd843b6342";
// Its declare set hash: the MD5 of the lines "advapi32.dll!regopenkeyexa",
// "kernel32.dll!gettickcount", "kernel32.dll!sleep", "shell32.dll!shellexecutea"
// and "user32.dll!messageboxa", each followed by "\n".
inline constexpr std::string_view kSampleDeclset = "459e1aea47febf0bf0990a4e678f7ac1";

inline constexpr std::string_view kRejectedText = "格式错误，不是有效的VB文件";
inline constexpr std::string_view kOpenErrorText = "打开文件出错";

// Why the standard files that do not load were refused: on standard error after
// the message, and in jsonl as the record's reason.
inline const std::string kNotVbWhy = " (no-mz: no MZ signature at offset 0 (found 6A 75))";
inline const std::string kNotVbJson = ",\"reason\":{\"code\":\"no-mz\",\"detail\":\"no MZ signature at offset 0 (found 6A 75)\"}";
inline const std::string kMissingWhy = " (not-found: cannot open the file: no such file or folder)";
inline const std::string kMissingJson =
    ",\"reason\":{\"code\":\"not-found\",\"detail\":\"cannot open the file: no such file or folder\"}";

// The line on standard error for a folder of a walk that could not be read.
inline std::string FolderUnreadableLine(std::string_view path, std::errc error) {
  return std::string(path) + ": " + std::string(kOpenErrorText) +
         " (folder-unreadable: cannot read the folder: " + std::make_error_code(error).message() + ")\n";
}

}  // namespace brasq::cli::testing
