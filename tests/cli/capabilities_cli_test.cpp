// --capabilities in every format: the rules that fire on an image's declares,
// the declares that made each true, and rule files of one's own, whose faults
// end the run before anything is loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "tests/cli/run_command.h"
#ifndef _WIN32
#include "tests/cli/as_other_user.h"
#endif

namespace brasq::cli::testing {
namespace {

class CapabilitiesCliTest : public WorkDirTest {
 protected:
  void SetUp() override {
    WorkDirTest::SetUp();
    // A process hollowing, a declare no rule names between its steps, in table order.
    WriteImage("hollow.exe", Declaring({{"kernel32", "CreateProcessA"},
                                        {"user32", "MessageBoxA"},
                                        {"ntdll", "NtUnmapViewOfSection"},
                                        {"kernel32", "WriteProcessMemory"},
                                        {"kernel32", "SetThreadContext"},
                                        {"kernel32", "ResumeThread"}}));
    WriteText("notvb.txt", "just some text");
  }
};

constexpr const char* kHollowing =
    "{\"rule\":\"hollow out a new process\",\"namespace\":\"host-interaction/process/inject\",\"attack\":["
    "\"Defense Evasion::Process Injection::Process Hollowing [T1055.012]\"],\"mbc\":["
    "\"Defense Evasion::Process Injection::Process Hollowing [E1055.012]\"],\"declares\":["
    "{\"function\":\"CreateProcessA\",\"library\":\"kernel32.dll\"},"
    "{\"function\":\"NtUnmapViewOfSection\",\"library\":\"ntdll.dll\"},"
    "{\"function\":\"WriteProcessMemory\",\"library\":\"kernel32.dll\"},"
    "{\"function\":\"SetThreadContext\",\"library\":\"kernel32.dll\"},"
    "{\"function\":\"ResumeThread\",\"library\":\"kernel32.dll\"}],\"pe_imports\":[],\"components\":[]}";

TEST_F(CapabilitiesCliTest, JsonlNamesEachRuleWithItsDeclaresAfterTheHash) {
  const RunResult run = RunCommand({"-c", "-f", "jsonl", "hollow.exe", "notvb.txt"});
  EXPECT_EQ(run.exitCode, 1);
  std::istringstream lines(run.out);
  std::string hollow;
  std::string notvb;
  std::getline(lines, hollow);
  std::getline(lines, notvb);
  EXPECT_NE(hollow.find("\"declhash\":\""), std::string::npos);
  EXPECT_NE(hollow.find(",\"capabilities\":[" + std::string(kHollowing)), std::string::npos) << hollow;
  // A file that did not load has none, and says so.
  EXPECT_TRUE(notvb.ends_with(",\"capabilities\":[]}")) << notvb;
  // Without the option the record is as it always was.
  EXPECT_EQ(RunCommand({"-f", "jsonl", "hollow.exe"}).out.find("capabilities"), std::string::npos);
}

TEST_F(CapabilitiesCliTest, TextAndCsvShowTheRulesByLineAndByRow) {
  const RunResult text = RunCommand({"--capabilities", "hollow.exe"});
  EXPECT_NE(text.out.find("capability: hollow out a new process (host-interaction/process/inject) [T1055.012]\n"),
            std::string::npos)
      << text.out;
  EXPECT_LT(text.out.find("ResumeThread"), text.out.find("capability: "));

  const RunResult csv = RunCommand({"-c", "-f", "csv", "hollow.exe"});
  std::istringstream rows(csv.out);
  std::string header;
  std::getline(rows, header);
  EXPECT_EQ(header, "path,function,library,declhash,status,reason,capabilities\r");
  std::string row;
  std::getline(rows, row);
  EXPECT_NE(row.find("hollow out a new process"), std::string::npos) << row;
  std::getline(rows, row);  // MessageBoxA takes part in no rule
  EXPECT_TRUE(row.ends_with(",ok,,\r")) << row;
  // A path without rows has its one record, with no rule either.
  EXPECT_EQ(RunCommand({"-c", "-f", "csv", "notvb.txt"}).out,
            "path,function,library,declhash,status,reason,capabilities\r\nnotvb.txt,,,,rejected,no-mz,\r\n");
}

TEST_F(CapabilitiesCliTest, RuleFilesOfOnesOwnAddToOrReplaceTheBuiltInOnes) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows build reads no rule files";
#else
  WriteText("mine.yml",
            "rule:\n  meta:\n    name: show a message box\n    namespace: ui\n    att&ck: []\n"
            "  features:\n    - api: user32.MessageBox\n");
  const RunResult both = RunCommand({"-f", "jsonl", "--rules", "mine.yml", "hollow.exe"});
  EXPECT_EQ(both.exitCode, 0);
  EXPECT_NE(both.out.find("\"rule\":\"show a message box\""), std::string::npos);
  EXPECT_NE(both.out.find("\"rule\":\"hollow out a new process\""), std::string::npos);
  const RunResult mine = RunCommand({"-f", "jsonl", "--rules", "mine.yml", "--no-builtin-rules", "hollow.exe"});
  EXPECT_NE(mine.out.find("\"rule\":\"show a message box\""), std::string::npos);
  EXPECT_EQ(mine.out.find("hollow out"), std::string::npos);
#endif
}

TEST_F(CapabilitiesCliTest, AFaultyRuleFileEndsTheRunBeforeAnyLoad) {
#ifdef _WIN32
  const RunResult run = RunCommand({"--rules", "mine.yml", "hollow.exe"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("'--rules' is not in this build"), std::string::npos);
#else
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"rule:\n  meta:\n    name: x\n  features:\n    - bogus: 1\n", "bad.yml:5: unknown node 'bogus'"},
      {"rule:\n  meta:\n    name: hollow out a new process\n  features:\n    - api: Sleep\n", "bad.yml:"},
      {"rule: [unclosed\n", "bad.yml:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteText("bad.yml", c.text);
    const RunResult run = RunCommand({"--rules", "bad.yml", "hollow.exe"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("brasquellotherin-cli: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
#endif
}

#ifndef _WIN32
// A folder of rules that cannot be listed, the one given or one inside it,
// ends the run naming it: its rules are not silently missing. Permissions keep
// root out of no folder: the runs are made as another user.
TEST_F(CapabilitiesCliTest, ARuleFolderThatCannotBeListedEndsTheRun) {
  const std::string rule = "rule:\n  meta:\n    name: R\n  features:\n    - api: user32.MessageBox\n";
  std::filesystem::create_directories("rules/closed");
  std::filesystem::create_directories("shut");
  WriteText("rules/open.yml", rule);
  WriteText("rules/closed/more.yml", rule);
  WriteText("shut/more.yml", rule);
  const struct {
    const char* folder;
    const char* closed;
  } cases[] = {{"rules", "rules/closed"}, {"shut", "shut"}};
  std::vector<std::optional<RunResult>> results;
  for (const auto& c : cases) {
    std::filesystem::permissions(c.closed, std::filesystem::perms::none);
    results.push_back(RunAsOtherUser({"-j", "1", "--rules", c.folder, "hollow.exe"}));
    std::filesystem::permissions(c.closed, std::filesystem::perms::owner_all);
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].folder);
    if (!results[i]) GTEST_SKIP() << "no user here whom permissions keep out of a folder";
    EXPECT_EQ(results[i]->exitCode, 2);
    EXPECT_EQ(results[i]->out, "");
    EXPECT_EQ(results[i]->err, "brasquellotherin-cli: " + std::string(cases[i].closed) + ": cannot list the folder: " +
                                   std::make_error_code(std::errc::permission_denied).message() + "\n");
  }
}
#endif

TEST_F(CapabilitiesCliTest, WorkersGiveTheSameRecords) {
  const std::vector<std::string> paths = {"hollow.exe", "notvb.txt", "hollow.exe", "hollow.exe"};
  for (const char* format : {"text", "jsonl", "csv"}) {
    std::vector<std::string> one = {"-c", "-f", format, "-j", "1"};
    std::vector<std::string> three = {"-c", "-f", format, "-j", "3"};
    one.insert(one.end(), paths.begin(), paths.end());
    three.insert(three.end(), paths.begin(), paths.end());
    EXPECT_EQ(RunCommand(three).out, RunCommand(one).out) << format;
  }
}

}  // namespace
}  // namespace brasq::cli::testing
