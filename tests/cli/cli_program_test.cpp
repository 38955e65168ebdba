// The built program end to end: its exit status, and that what it writes
// reaches the standard streams as the in-process runs show.
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/cli/work_dir.h"

namespace brasq::cli::testing {
namespace {

struct ProgramRun {
  int exitStatus;
  std::string out;
  std::string err;
};

std::string ReadFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// `arguments` is shell text; the program runs in the test's folder.
ProgramRun RunProgram(const std::string& arguments) {
  const std::string command = "'" BRASQ_CLI_PROGRAM "' " + arguments + " >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status)) << command;
  return {WEXITSTATUS(status), ReadFile("out.txt"), ReadFile("err.txt")};
}

class CliProgramTest : public WorkDirTest {};

struct ExitCase {
  const char* arguments;
  int exitStatus;
  const char* errStart;
};

TEST_F(CliProgramTest, ExitStatusTellsWhetherEveryPathLoaded) {
  WriteStandardFiles();
  WriteText("list.txt", "sample.exe\r\nempty.exe\r\n");
  const ExitCase cases[] = {
      {"sample.exe empty.exe", 0, ""},
      {"--format jsonl --paths-from list.txt", 0, ""},
      {"--paths-from - <list.txt", 0, ""},
      {"sample.exe notvb.txt", 1, "notvb.txt: "},
      {"--format csv missing.exe sample.exe", 1, "missing.exe: "},
      {"", 2, "brasquellotherin-cli: no path given\nusage: "},
      {"--format xml sample.exe", 2, "brasquellotherin-cli: unknown format"},
      {"--help", 0, ""},
      {"--version", 0, ""},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ProgramRun run = RunProgram(c.arguments);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    EXPECT_EQ(run.err.substr(0, std::string_view(c.errStart).size()), c.errStart);
    if (*c.errStart == '\0') {
      EXPECT_EQ(run.err, "");
    }
  }
}

TEST_F(CliProgramTest, WritesReportsAndMessagesAsUtf8) {
  WriteStandardFiles();
  ProgramRun run = RunProgram("--format jsonl sample.exe notvb.txt");
  EXPECT_EQ(run.out, "{\"path\":\"sample.exe\",\"status\":\"ok\",\"imports\":" + std::string(kSampleImportsJson) +
                         "}\n{\"path\":\"notvb.txt\",\"status\":\"rejected\",\"imports\":[],\"message\":\"" +
                         std::string(kRejectedText) + "\"" + kNotVbJson + "}\n");
  EXPECT_EQ(run.err, "notvb.txt: " + std::string(kRejectedText) + kNotVbWhy + "\n");

  run = RunProgram("--version");
  EXPECT_EQ(run.out, "brasquellotherin-cli 0.1.0\n");
}

}  // namespace
}  // namespace brasq::cli::testing
