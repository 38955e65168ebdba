// --summary and --summary-file driven in-process: the summary follows the
// records, which stay byte for byte what a run without it writes; it is the
// same whatever --jobs; and a summary file that cannot be written ends the run
// with 3, as a failed standard output does.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "tests/cli/run_command.h"

namespace brasq::cli::testing {
namespace {

// Reads the whole file as raw bytes, so line endings are compared exactly. A file that cannot be
// opened reads as an empty string, because the iterator is at its end straight away.
std::string ReadFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The WorkDirTest base moves each test into a fresh folder of its own, so short names such as
// summary.json land there.
class SummaryCliTest : public WorkDirTest {};

// Expected text summary for the five paths of the first test. sample.exe and copy.exe carry the
// same declares, so they form one declare set of 2 records. notvb.txt is rejected for no-mz and
// missing.exe is an error for not-found. empty.exe loads with no declares, which makes 3 ok.
// Libraries appear without their .dll suffix, and the second path of a group is indented under the
// first.
const std::string kMixText =
    "Summary: 5 records (5 files, 0 archive members)\n"
    "Status: 3 ok, 1 rejected, 1 error\n"
    "Reasons:\n"
    "       1  no-mz\n"
    "       1  not-found\n"
    "Declare sets (1 distinct in 2 records with declares):\n"
    "       2  " +
    Str(kSampleDeclset) +
    "  sample.exe\n"
    "                                            copy.exe\n"
    "Functions declared in the most records (5 distinct):\n"
    "       2  GetTickCount\n"
    "       2  MessageBoxA\n"
    "       2  Sleep\n"
    "       2  RegOpenKeyExA\n"
    "       2  ShellExecuteA\n"
    "Libraries declared in the most records (4 distinct):\n"
    "       2  kernel32\n"
    "       2  user32\n"
    "       2  advapi32\n"
    "       2  shell32\n";

// The same counts as kMixText, as one JSON line. The declare-set group keeps both paths in input
// order.
const std::string kMixJson =
    "{\"records\":5,\"files\":5,\"members\":0,\"archives\":0,\"status\":{\"ok\":3,\"rejected\":1,\"error\":1},"
    "\"reasons\":{\"no-mz\":1,\"not-found\":1},"
    "\"declare_sets\":{\"records\":2,\"distinct\":1,\"exact\":true,\"groups\":[{\"declset\":\"" +
    Str(kSampleDeclset) +
    "\",\"count\":2,\"paths\":[\"sample.exe\",\"copy.exe\"]}]},"
    "\"functions\":{\"distinct\":5,\"exact\":true,\"top\":[{\"name\":\"GetTickCount\",\"count\":2},"
    "{\"name\":\"MessageBoxA\",\"count\":2},{\"name\":\"Sleep\",\"count\":2},{\"name\":\"RegOpenKeyExA\",\"count\":2},"
    "{\"name\":\"ShellExecuteA\",\"count\":2}]},"
    "\"libraries\":{\"distinct\":4,\"exact\":true,\"top\":[{\"name\":\"kernel32\",\"count\":2},"
    "{\"name\":\"user32\",\"count\":2},{\"name\":\"advapi32\",\"count\":2},{\"name\":\"shell32\",\"count\":2}]}}\n";

// Each format is run with and without the summary options, at one and three jobs.
TEST_F(SummaryCliTest, TheSummaryFollowsTheRecordsWhichStayAsTheyWere) {
  WriteStandardFiles();
  WriteImage("copy.exe", fixtures::SampleProgramOptions());
  const std::vector<std::string> paths = {"sample.exe", "notvb.txt", "missing.exe", "empty.exe", "copy.exe"};
  for (const char* format : {"text", "jsonl", "csv"}) {
    for (const char* jobs : {"1", "3"}) {
      SCOPED_TRACE(std::string(format) + " --jobs " + jobs);
      std::vector<std::string> args = {"-f", format, "-j", jobs};
      args.insert(args.end(), paths.begin(), paths.end());
      // The run without any summary option gives the baseline records and messages.
      const RunResult plain = RunCommand(args);

      std::vector<std::string> both = args;
      // Both options are put in front of the format and path arguments, so their position among
      // the arguments must not matter.
      both.insert(both.begin(), {"--summary", "--summary-file", "summary.json"});
      const RunResult summarized = RunCommand(both);
      EXPECT_EQ(summarized.out, plain.out);
      // The summary is appended after everything the plain run wrote to standard error.
      EXPECT_EQ(summarized.err, plain.err + kMixText);
      // Some of the five paths fail to load, so the run still ends with kExitNotLoaded.
      EXPECT_EQ(summarized.exitCode, kExitNotLoaded);
      // The file holds JSON whatever record format was chosen.
      EXPECT_EQ(ReadFile("summary.json"), kMixJson);

      std::vector<std::string> fileOnly = args;
      // The --summary-file=NAME spelling, without --summary, writes the file but adds nothing to
      // standard error.
      fileOnly.insert(fileOnly.end(), {"--summary-file=other.json"});
      const RunResult quiet = RunCommand(fileOnly);
      EXPECT_EQ(quiet.out, plain.out);
      EXPECT_EQ(quiet.err, plain.err);
      EXPECT_EQ(ReadFile("other.json"), kMixJson);
    }
  }
}

// Records are counted in input order, so the summary, estimates and kept
// paths included, is the same whichever worker loaded what.
TEST_F(SummaryCliTest, TheSummaryIsTheSameWhateverTheWorkers) {
  WriteStandardFiles();
  std::string list;
  // There are 1500 rounds but only 1200 images, v0 to v1199. Rounds 1200 to 1499 list v0 to v299 a
  // second time. Each image declares its own function F<i> from one of seven libraries k0 to k6.
  for (int i = 0; i < 1500; ++i) {
    const std::string name = "v" + std::to_string(i % 1200) + ".exe";
    if (i < 1200) WriteImage(name, Declaring({{"k" + std::to_string(i % 7), "F" + std::to_string(i)}}));
    // sample.exe follows every third name (500 times). Otherwise, every fifth round adds notvb.txt
    // and missing.exe (200 times each). Records with declares: 1500 + 500 = 2000. Distinct sets:
    // 1200 + 1 = 1201.
    list += name + "\n" + (i % 3 == 0 ? "sample.exe\n" : i % 5 == 0 ? "notvb.txt\nmissing.exe\n" : "");
  }
  // A path list of "-" reads the names from standard input, which is given the list text.
  const RunResult one = RunCommand({"-f", "jsonl", "-j", "1", "--summary", "--paths-from", "-"}, list);
  // With 1201 distinct sets, more than 1024, the heading reports an estimate rather than an exact
  // count.
  EXPECT_NE(one.err.find("Declare sets (over 1024 distinct in 2000 records with declares;"), std::string::npos)
      << one.err.substr(0, 1000);
  for (const char* jobs : {"2", "8"}) {
    SCOPED_TRACE(jobs);
    const RunResult several = RunCommand({"-f", "jsonl", "-j", jobs, "--summary", "--paths-from", "-"}, list);
    // The outputs are compared with == so that a failure does not print megabytes of output.
    EXPECT_TRUE(several.out == one.out) << "the records differ";
    EXPECT_TRUE(several.err == one.err) << "the summaries differ";
  }
}

// With capabilities, the records each rule fired on; the rules are those the
// records show.
TEST_F(SummaryCliTest, WithCapabilitiesTheSummaryCountsTheRecordsOfEachRule) {
  WriteStandardFiles();
  // The five declares that the "hollow out a new process" rule matches, shared by two images.
  const fixtures::VbImageOptions hollowing = Declaring({{"kernel32", "CreateProcessA"},
                                                        {"ntdll", "NtUnmapViewOfSection"},
                                                        {"kernel32", "WriteProcessMemory"},
                                                        {"kernel32", "SetThreadContext"},
                                                        {"kernel32", "ResumeThread"}});
  WriteImage("hollow.exe", hollowing);
  WriteImage("hollow2.exe", hollowing);
  // -c turns on capabilities. notvb.txt fails to load, hence kExitNotLoaded.
  const RunResult run = RunCommand({"-c", "-f", "jsonl", "--summary", "--summary-file", "summary.json", "hollow.exe",
                                    "sample.exe", "hollow2.exe", "notvb.txt"});
  EXPECT_EQ(run.exitCode, kExitNotLoaded);
  EXPECT_NE(run.out.find("\"rule\":\"hollow out a new process\""), std::string::npos);
  // The count is 2, from hollow.exe and hollow2.exe. sample.exe does not add to it.
  EXPECT_NE(run.err.find("Capabilities (records matching each rule):\n"
                         "       2  hollow out a new process\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(ReadFile("summary.json").find(",\"capabilities\":{\"hollow out a new process\":2"), std::string::npos)
      << ReadFile("summary.json");
  // Without --capabilities the summary has no such part.
  EXPECT_EQ(RunCommand({"--summary", "hollow.exe"}).err.find("Capabilities"), std::string::npos);
}

// out is the whole expected standard output. err is only the expected start of standard error.
struct SummaryFailureCase {
  const char* name;
  std::vector<std::string> args;
  std::string out;
  std::string err;
};

TEST_F(SummaryCliTest, ASummaryFileThatCannotBeWrittenEndsTheRunWith3) {
  WriteStandardFiles();
  // The jsonl record that sample.exe gives, written before the summary file fails.
  const std::string sampleJson = "{\"path\":\"sample.exe\",\"status\":\"ok\",\"declares\":" + Str(kSampleImportsJson) +
                                 ",\"pe_imports\":[],\"declhash\":\"" + Str(kSampleDeclhash) + "\",\"declset\":\"" +
                                 Str(kSampleDeclset) + "\"}\n";
  // A folder that does not exist is found out before any loading, so nothing reaches standard
  // output. /dev/full opens fine but fails on write, so the error comes only after the records and
  // the text summary.
  const SummaryFailureCase cases[] = {
      // Told before any path is loaded.
      {"a file in a missing folder",
       {"-f", "jsonl", "--summary", "--summary-file", "none/summary.json", "sample.exe"},
       "",
       "brasquellotherin-cli: --summary-file none/summary.json: " + Reason(std::errc::no_such_file_or_directory) +
           "\n"},
#ifndef _WIN32
      // Told after the records and the summary on standard error.
      {"a full disk",
       {"-f", "jsonl", "--summary", "--summary-file", "/dev/full", "sample.exe"},
       sampleJson,
       "Summary: 1 record (1 file, 0 archive members)\n"},
#endif
  };
  for (const SummaryFailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = RunCommand(c.args);
    EXPECT_EQ(result.out, c.out);
    // Only the start of standard error is compared, because the /dev/full case continues past the
    // first summary line.
    EXPECT_EQ(result.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(result.exitCode, kExitIncomplete);
  }
#ifndef _WIN32
  // Without --summary, standard error holds nothing but the failure line.
  const RunResult full = RunCommand({"--summary-file", "/dev/full", "sample.exe"});
  EXPECT_EQ(full.err, "brasquellotherin-cli: --summary-file /dev/full: " + Reason(std::errc::no_space_on_device) + "\n");
#endif
}

// A run whose standard output failed stopped part way: it writes no summary,
// and the summary file of an earlier run stays whole; nothing is left beside it.
TEST_F(SummaryCliTest, ARunThatLostItsOutputWritesNoSummary) {
  WriteStandardFiles();
  WriteText("summary.json", "an earlier run's summary\n");
  FakeInput in("");
  // Standard output here fails with no space on the device part way through the run.
  FakeOutput out(10, std::make_error_code(std::errc::no_space_on_device));
  const RunResult result =
      RunWith(Args({"-f", "jsonl", "--summary", "--summary-file", "summary.json", "sample.exe"}), in, out);
  EXPECT_EQ(result.err, "brasquellotherin-cli: standard output: " + Reason(std::errc::no_space_on_device) + "\n");
  EXPECT_EQ(result.exitCode, kExitIncomplete);
  // The earlier file is left exactly as it was, not truncated or overwritten.
  EXPECT_EQ(ReadFile("summary.json"), "an earlier run's summary\n");
  // No entry whose name contains "summary.json." is left in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    EXPECT_EQ(entry.path().filename().string().find("summary.json."), std::string::npos) << entry.path();
  }
  // A run that ends well replaces it.
  EXPECT_EQ(RunCommand({"--summary-file", "summary.json", "sample.exe"}).exitCode, kExitLoaded);
  // The first 12 characters are exactly {"records":1, since the run had the single path
  // sample.exe.
  EXPECT_EQ(ReadFile("summary.json").substr(0, 12), "{\"records\":1");
}

// The summary file must not be an input of the run, under any of its names:
// refused before anything is read or written, each input as it was.
TEST_F(SummaryCliTest, ASummaryFileThatIsAnInputIsRefused) {
  WriteStandardFiles();
  WriteText("list.txt", "sample.exe\n");
  // The hard link is the same file under another name. It must still be recognised as the path
  // list.
  std::filesystem::create_hard_link("list.txt", "also-list.txt");
  const std::string sample = ReadFile("sample.exe");
  // summary is the --summary-file value, inputs are the other arguments, and input is the name the
  // error message is expected to quote.
  const struct {
    const char* name;
    const char* summary;
    std::vector<std::string> inputs;
    const char* input;
  } cases[] = {
      {"the path list", "list.txt", {"--paths-from", "list.txt"}, "list.txt"},
      {"the path list by another name", "also-list.txt", {"--paths-from", "list.txt"}, "list.txt"},
      {"the path list, spelled otherwise", "list.txt", {"--paths-from", "./list.txt"}, "./list.txt"},
      {"a PATH", "sample.exe", {"copy.exe", "sample.exe"}, "sample.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"-f", "jsonl", "--summary-file", c.summary};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    const RunResult result = RunCommand(args);
    EXPECT_EQ(result.out, "");
    // The message quotes the input as it was spelled on the command line, not the summary name.
    EXPECT_EQ(result.err, "brasquellotherin-cli: --summary-file " + std::string(c.summary) + ": is the input " +
                              c.input + "; the summary goes to a file of its own\n");
    // This is refused as a usage error, and the inputs are checked to be unchanged afterwards.
    EXPECT_EQ(result.exitCode, kExitUsage);
    EXPECT_EQ(ReadFile("list.txt"), "sample.exe\n");
    EXPECT_EQ(ReadFile("sample.exe"), sample);
  }
}

}  // namespace
}  // namespace brasq::cli::testing
