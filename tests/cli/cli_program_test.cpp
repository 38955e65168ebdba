// The built program end to end: its exit status, and that what it writes
// reaches the standard streams as the in-process runs show, including where
// the system's own streams fail: a full disk, a closed pipe, closed input.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <span>
#include <string>

#include "tests/cli/work_dir.h"
#include "tests/fixtures/archive_fixtures.h"
#include "tests/fixtures/test_build.h"

namespace brasq::cli::testing {
namespace {

struct ProgramRun {
  int exitStatus;
  std::string out;
  std::string err;
  long peakKiB;  // the largest resident size of the script's processes
};

std::string ReadFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// `script` is bash, run in the test's folder, with the program as "$CLI"; its
// standard output and error are gathered. Waiting for this one shell gives the
// memory of this run alone, not of every earlier one.
ProgramRun RunScript(const std::string& script) {
  std::ofstream("run.sh", std::ios::binary) << "CLI='" BRASQ_CLI_PROGRAM "'\n" << script << "\n";
  const pid_t shell = ::fork();
  if (shell == 0) {
    ::execl("/bin/bash", "bash", "-c", "exec bash run.sh >out.txt 2>err.txt", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  EXPECT_EQ(::wait4(shell, &status, 0, &usage), shell);
  EXPECT_TRUE(WIFEXITED(status)) << script;
  return {WEXITSTATUS(status), ReadFile("out.txt"), ReadFile("err.txt"), usage.ru_maxrss};
}

ProgramRun RunProgram(const std::string& arguments) { return RunScript("\"$CLI\" " + arguments); }

// The most resident memory, in KiB, of a run that holds 256 MiB in one block
// grown as it is read.
constexpr long kHoldingLimitKiB = 300 * 1024;

// The most resident memory, in KiB, of a run over many paths with a summary:
// a few mebibytes of tables and buffers.
constexpr long kSummaryLimitKiB = 32 * 1024;

// A bound on memory under AddressSanitizer would measure its allocator, which
// copies a block that grows, keeps freed blocks a while and adds its own: the
// tests of such bounds run in the other builds only (the in-process tests take
// their paths under the sanitizers: long lines of a list, summaries past their
// bounds, members too large), or check the bound there only.
constexpr const char* kBoundUnderAsan = "a bound on memory would measure the sanitizer's allocator";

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
      {"", 2, "brasquellotherin-cli: no path given\nUsage: "},
      {"--format xml sample.exe", 2, "brasquellotherin-cli: --format: xml not in"},
      {"--paths-from nolist.txt sample.exe", 3, "brasquellotherin-cli: --paths-from nolist.txt: "},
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
  EXPECT_EQ(run.out, "{\"path\":\"sample.exe\",\"status\":\"ok\",\"declares\":" + std::string(kSampleImportsJson) +
                         ",\"pe_imports\":[],\"declhash\":\"" + std::string(kSampleDeclhash) + "\",\"declset\":\"" +
                         std::string(kSampleDeclset) +
                         "\"}\n{\"path\":\"notvb.txt\",\"status\":\"rejected\",\"declares\":[],\"message\":\"" +
                         std::string(kRejectedText) + "\"" + kNotVbJson + "}\n");
  EXPECT_EQ(run.err, "notvb.txt: " + std::string(kRejectedText) + kNotVbWhy + "\n");

  run = RunProgram("--version");
  EXPECT_EQ(run.out, "brasquellotherin-cli 0.3.0\n");
}

struct ScriptCase {
  const char* name;
  const char* script;
  int exitStatus;
  std::string out;
  std::string err;
};

// Runs each script and expects its exit status and its exact output.
void ExpectScripts(std::span<const ScriptCase> cases) {
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun run = RunScript(c.script);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST_F(CliProgramTest, TheSystemsStreamsFailingEndTheRunAsDocumented) {
  WriteStandardFiles();
  // Records of tens of megabytes: a run that finished the records in flight
  // after the pipe closed would take many seconds.
  std::vector<fixtures::StoredDeclare> many;
  for (int i = 0; i < 32'768; ++i) many.push_back({"kernel32", std::string(300, 'F') + std::to_string(i)});
  WriteImage("large.exe", Declaring(std::move(many)));
  std::filesystem::create_directory("folder");
  const std::string fullDisk = "brasquellotherin-cli: standard output: No space left on device\n";
  // A list of 20,000 lines: a run that went on after the pipe closed would
  // load them all and end with 0.
  const ScriptCase cases[] = {
      {"a folder as the list", "\"$CLI\" --paths-from folder", 3, "",
       "brasquellotherin-cli: --paths-from folder: Is a directory\n"},
      {"closed standard input as the list", "\"$CLI\" --paths-from - <&-", 3, "",
       "brasquellotherin-cli: --paths-from -: Bad file descriptor\n"},
      {"a full disk, text", "\"$CLI\" sample.exe >/dev/full", 3, "", fullDisk},
      {"a full disk, jsonl", "\"$CLI\" --format jsonl sample.exe >/dev/full", 3, "", fullDisk},
      {"a full disk, csv", "\"$CLI\" --format csv sample.exe >/dev/full", 3, "", fullDisk},
      {"the summary asked for, lost to a full standard error", "\"$CLI\" --summary sample.exe 2>/dev/full >/dev/null",
       3, "", ""},
      {"the summary asked for, lost to a closed standard error", "\"$CLI\" --summary sample.exe 2>&- >/dev/null", 3,
       "", ""},
      {"no summary asked for: a full standard error loses nothing", "\"$CLI\" sample.exe 2>/dev/full >/dev/null", 0,
       "", ""},
      {"a closed pipe: ended by SIGPIPE, as Unix tools are",
       "yes sample.exe | head -n 20000 | \"$CLI\" --paths-from - | head -n 1; exit ${PIPESTATUS[2]}", 141,
       "==> sample.exe <==\n", ""},
      {"a closed pipe stops a run of large records at once",
       "trap '' PIPE; { yes large.exe | head -n 40; } 2>/dev/null | timeout 30 \"$CLI\" -f csv -j 4 --paths-from - | "
       "head -c 30; status=${PIPESTATUS[1]}; echo; exit $status",
       141, "path,function,library,declhash\n", ""},
      {"a closed pipe with SIGPIPE ignored: the same, quietly",
       "trap '' PIPE; { yes sample.exe | head -n 20000; } 2>/dev/null | \"$CLI\" --paths-from - | head -n 1; "
       "exit ${PIPESTATUS[1]}",
       141, "==> sample.exe <==\n", ""},
  };
  ExpectScripts(cases);
}

// Images of a few hundred kilobytes whose 32,768 declares all point at the
// same two long names: the first spells 64 MB of rows, the others a gigabyte,
// which take seconds to hash. The first record reaches the reader while the
// workers hash the others; the reader then goes, and that must end the run at
// once, whichever workers are busy, in every format.
TEST_F(CliProgramTest, AClosedPipeEndsARunOfHugeTablesAtOnce) {
  fixtures::VbImageOptions options;
  options.tableRepeats = 32'768;
  options.declares = {{std::string(1'000, 'L'), std::string(1'000, 'F')}};
  WriteImage("first.exe", options);
  options.declares = {{std::string(16'000, 'L'), std::string(16'000, 'F')}};
  WriteImage("huge.exe", options);
  std::string list = "first.exe\n";
  for (int i = 0; i < 8; ++i) list += "huge.exe\n";
  WriteText("list.txt", list);
  for (const char* format : {"csv", "jsonl", "text"}) {
    SCOPED_TRACE(format);
    // The time from the reader's going to the program's end.
    const ProgramRun run = RunScript(std::string("trap '' PIPE; { timeout 120 \"$CLI\" -f ") + format +
                                     " -j 8 --paths-from list.txt; echo $? >status.txt; } | "
                                     "{ head -c 100 >/dev/null; date +%s%N >closed.txt; }; date +%s%N >ended.txt");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(ReadFile("status.txt"), "141\n");
    const double seconds = (std::stod(ReadFile("ended.txt")) - std::stod(ReadFile("closed.txt"))) / 1e9;
    // The aim is half a second; the margin is for a busy machine and the
    // sanitizers. Finishing the hashes in hand would take several seconds more.
    EXPECT_LT(seconds, 2.0) << "seconds from the closed pipe to the end of the run";
  }
}

// A rule of 9,999 leaves that each of 10,000 declares matches, over several
// such images: matching must neither take gigabytes nor outlast the reader.
TEST_F(CliProgramTest, AClosedPipeEndsARunOfHeavyMatchingAtOnce) {
  std::string rule =
      "rule:\n  meta:\n    name: many leaves\n    mbc:\n      - Process::Create Thread [C0038]\n"
      "  features:\n    - or:\n";
  for (int i = 0; i < 9'999; ++i) rule += "      - library: kernel32\n";
  WriteText("many.yml", rule);
  fixtures::VbImageOptions options;
  for (int i = 0; i < 10'000; ++i) options.declares.push_back({"kernel32", "F" + std::to_string(i)});
  WriteImage("wide.exe", options);
  WriteText("list.txt", [] {
    std::string list;
    for (int i = 0; i < 16; ++i) list += "wide.exe\n";
    return list;
  }());
  const ProgramRun run = RunScript(
      "trap '' PIPE; { timeout 120 \"$CLI\" -f jsonl -j 2 --rules many.yml --paths-from list.txt; "
      "echo $? >status.txt; } | { head -c 1 >/dev/null; date +%s%N >closed.txt; }; date +%s%N >ended.txt");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(ReadFile("status.txt"), "141\n");
  const double seconds = (std::stod(ReadFile("ended.txt")) - std::stod(ReadFile("closed.txt"))) / 1e9;
  // The aim is half a second; the margin is for a busy machine and the sanitizers.
  EXPECT_LT(seconds, 2.0) << "seconds from the closed pipe to the end of the run";
#ifndef __SANITIZE_ADDRESS__
  EXPECT_LT(run.peakKiB, 200 * 1024) << "KiB at most resident";
#endif
}

TEST_F(CliProgramTest, PathsAreUsedAsGivenAndNamesShownSafely) {
  WriteText("x\"y.exe", "just a text file, whose name holds a quote");
  WriteImage("xy.exe", fixtures::SampleProgramOptions());
  // Names as a hostile image declares them: one forges a row, the others
  // clear the screen and set the terminal's title.
  WriteImage("hostile.exe", Declaring({{"kernel32", "Sleep\nFakeFunction" + std::string(38, ' ') + "evil.dll"},
                                       {"user32\x1b]0;pwned\x07", "\x1b[2J\x1b[HMessageBoxA"}}));
  const ScriptCase cases[] = {
      {"a quote is part of a POSIX name", "\"$CLI\" 'x\"y.exe'", 1, "",
       "x\"y.exe: " + std::string(kRejectedText) + kNotVbWhy + "\n"},
      {"control characters are escaped in text", "\"$CLI\" hostile.exe $'gone\\e[2J'", 1,
       "==> hostile.exe <==\n"
       "Sleep\\nFakeFunction                                      evil.dll kernel32.dll\n"
       "\\x1b[2J\\x1b[HMessageBoxA                          user32\\x1b]0;pwned\\x07.dll\n",
       "gone\\x1b[2J: " + std::string(kOpenErrorText) + kMissingWhy + "\n"},
  };
  ExpectScripts(cases);
}

// Half a gigabyte without a newline: the program holds one buffer and one
// path's worth of it, not the line.
TEST_F(CliProgramTest, AListWithoutNewlinesCostsFlatMemory) {
  if (fixtures::kAddressSanitizer) GTEST_SKIP() << kBoundUnderAsan;
  const ProgramRun run = RunScript("head -c 536870912 /dev/zero | \"$CLI\" --format jsonl --paths-from - >/dev/null");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_LT(run.peakKiB, 128 * 1024) << "largest resident size, in KiB";
}

// A summary over 100,000 long paths: most name three images, whose declare
// hashes a run that kept every path would hold 50 MB of paths for; the rest
// name 1,500 images declaring 4,500 functions in all, past the bounds of what
// the summary tracks. Memory stays that of a run without a summary.
TEST_F(CliProgramTest, ASummaryOfManyPathsCostsBoundedMemory) {
  if (fixtures::kAddressSanitizer) GTEST_SKIP() << kBoundUnderAsan;
  WriteStandardFiles();
  constexpr int kImages = 1500;
  for (int i = 0; i < kImages; ++i) {
    const std::string n = std::to_string(i);
    WriteImage("v" + n + ".exe", Declaring({{"k", "F" + n}, {"K" + n, "G" + n}, {"user32", "H" + n}}));
  }
  for (int i = 0; i < 3; ++i) {
    WriteImage("c" + std::to_string(i) + ".exe", Declaring({{"k", "Common" + std::to_string(i)}, {"user32", "Beep"}}));
  }
  std::ofstream list("list.txt", std::ios::binary);
  for (int i = 0; i < 100'000; ++i) {
    std::string dots;
    for (int d = i % 600; d > 0; --d) dots += "./";
    list << dots
         << (i % 1000 == 0 ? "missing.exe"
             : i % 5 == 0  ? "v" + std::to_string(i / 5 % kImages) + ".exe"
                           : "c" + std::to_string(i % 3) + ".exe")
         << '\n';
  }
  list.close();
  const ProgramRun run =
      RunScript("\"$CLI\" -j 2 -f jsonl --summary --summary-file summary.json --paths-from list.txt >/dev/null");
  EXPECT_EQ(run.exitStatus, 1);
  const std::size_t summaryAt = run.err.find("Summary: ");
  ASSERT_NE(summaryAt, std::string::npos) << run.err.substr(0, 1000);
  const std::string summary = run.err.substr(summaryAt);
  EXPECT_TRUE(summary.starts_with(
      "Summary: 100000 records (100000 files, 0 archive members)\n"
      "Status: 99900 ok, 0 rejected, 100 error\n"
      "Reasons:\n"
      "     100  not-found\n"
      "Declare sets (over 1024 distinct in 99900 records with declares; ~ marks a count that may be high):\n"))
      << summary.substr(0, 1000);
  EXPECT_NE(summary.find("Functions declared in the most records (over 4096 distinct; ~ marks a count that may be "
                         "high):\n   80000  Beep\n"),
            std::string::npos)
      << summary.substr(0, 1000);
  EXPECT_NE(summary.find("Libraries declared in the most records (1502 distinct):\n   99900  k\n   99900  user32\n"),
            std::string::npos);
  EXPECT_TRUE(ReadFile("summary.json").starts_with("{\"records\":100000,\"files\":100000,\"members\":0,"));
  EXPECT_LT(run.peakKiB, kSummaryLimitKiB) << "largest resident size, in KiB";
  RecordProperty("peak_kib", std::to_string(run.peakKiB));
}

// Standard input larger than an image is read into memory: one error record,
// without ever holding more than the limit, and the rest goes on.
TEST_F(CliProgramTest, StandardInputTooLargeForAnImageIsNotHeld) {
  WriteStandardFiles();
  // 4 GiB offered: a reader that held it all would need that much.
  const ProgramRun run = RunScript("head -c 4294967296 /dev/zero | \"$CLI\" -f csv - sample.exe | head -n 1");
  EXPECT_EQ(run.out, "path,function,library,declhash,declset,status,reason\r\n");
  EXPECT_EQ(run.err, "-: " + std::string(kOpenErrorText) +
                         " (input-too-large: standard input holds more than 268435456 bytes, the most that is read "
                         "into memory as one image)\n");
  if (!fixtures::kAddressSanitizer) {
    EXPECT_LT(run.peakKiB, kHoldingLimitKiB) << "largest resident size, in KiB";
  }
}

// A reader of a pipe sees each record as soon as the run has nothing newer to
// add: the first path's record arrives while the list is still open.
TEST_F(CliProgramTest, ARecordReachesAPipeBeforeTheListEnds) {
  WriteStandardFiles();
  for (const char* arguments : {"-f jsonl --jobs 1", "-f jsonl --jobs 2", "-f csv --jobs 1", "-f csv --jobs 3"}) {
    SCOPED_TRACE(arguments);
    const ProgramRun run = RunScript(
        "rm -f list out; mkfifo list out; exec 4<>out\n"
        "\"$CLI\" " + std::string(arguments) + " --paths-from list >out &\n"
        "exec 3>list; echo sample.exe >&3\n"
        "IFS= read -r -t 10 line <&4 && echo \"${line:0:27}\" || echo 'no record while the list was open'\n"
        "exec 3>&-; wait $!; echo \"exit $?\"");
    const bool csv = std::string_view(arguments).starts_with("-f csv");
    EXPECT_EQ(run.out, std::string(csv ? "path,function,library,declh" : "{\"path\":\"sample.exe\",\"statu") + "\nexit 0\n");
  }
}

// With standard error a terminal, the status line of a long run is cleared
// before a message and at the end.
TEST_F(CliProgramTest, TheStatusLineIsClearedBeforeAMessageAndAtTheEnd) {
  WriteStandardFiles();
  const ProgramRun run = RunScript(
      "script -qec '{ echo sample.exe; sleep 1.3; echo empty.exe; sleep 0.3; echo missing.exe; } | "
      "\"'\"$CLI\"'\" -f jsonl --jobs 1 --paths-from - >/dev/null' /dev/null");
  const std::string& terminal = run.out;
  const std::size_t drawn = terminal.find(" files/s, 0 rejected, 0 failed");
  ASSERT_NE(drawn, std::string::npos) << terminal;
  const std::size_t message = terminal.find("missing.exe: ");
  ASSERT_NE(message, std::string::npos) << terminal;
  const auto clearedBefore = [&terminal](std::size_t at) {
    const std::size_t start = terminal.rfind('\r', at - 2);
    return at >= 2 && terminal[at - 1] == '\r' && start != std::string::npos &&
           terminal.find_first_not_of(' ', start + 1) == at - 1;
  };
  EXPECT_LT(drawn, message);
  EXPECT_TRUE(clearedBefore(message)) << terminal;
  EXPECT_TRUE(clearedBefore(terminal.size())) << terminal;
}

// 2 GiB of zeros in 2 MB: the member ends as too large once the limit is
// passed, memory stays near the limit (256 MiB) and the run goes on to the
// next member.
// With --archives a file is opened once: the archive reader looks at the
// opening, and a file that is no archive is loaded from that same opening.
TEST_F(CliProgramTest, ArchivesOpenEachFileOnce) {
  WriteStandardFiles();
  const fixtures::FixtureFolder dir("brasq-cli-open");
  ASSERT_TRUE(fixtures::MakeArchives(dir, {"samples.zip"}));
  std::filesystem::copy_file(dir.Path() / "samples.zip", "samples.zip");
  // LeakSanitizer cannot run under a tracer: the other runs look for leaks.
  const ProgramRun run = RunScript(
      "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"; "
      "strace -f -qq -e trace=open,openat -o trace.txt \"$CLI\" -a -f jsonl sample.exe notvb.txt samples.zip >/dev/null");
  if (run.exitStatus != 1) GTEST_SKIP() << "strace cannot trace here: " << run.err;
  const std::string trace = ReadFile("trace.txt");
  for (const char* name : {"\"sample.exe\"", "\"notvb.txt\"", "\"samples.zip\""}) {
    std::size_t openings = 0;
    for (std::size_t at = trace.find(name); at != std::string::npos; at = trace.find(name, at + 1)) ++openings;
    EXPECT_EQ(openings, 1u) << name;
  }
}

// --hashes gives the digests md5sum, sha1sum and sha256sum give, of a file,
// of standard input and of an archive member (the same bytes as the file).
TEST_F(CliProgramTest, HashesAreThoseOfTheBytesRead) {
  WriteStandardFiles();
  const fixtures::FixtureFolder dir("brasq-cli-hashes");
  ASSERT_TRUE(fixtures::MakeArchives(dir, {"samples.zip"}));
  std::filesystem::copy_file(dir.Path() / "samples.zip", "samples.zip");
  const ProgramRun expected = RunScript(
      "for sum in md5sum sha1sum sha256sum; do $sum sample.exe | cut -d' ' -f1; done");
  const ProgramRun file = RunScript("\"$CLI\" --hashes -f jsonl sample.exe | grep -o '\"md5\".*\"sha256\":\"[0-9a-f]*\"'");
  const ProgramRun input = RunScript("\"$CLI\" --hashes -f jsonl - <sample.exe | grep -o '\"md5\".*\"sha256\":\"[0-9a-f]*\"'");
  const ProgramRun member = RunScript(
      "\"$CLI\" -a --hashes -f jsonl samples.zip | grep '!sample.exe' | grep -o '\"md5\".*\"sha256\":\"[0-9a-f]*\"'");
  std::istringstream sums(expected.out);
  std::string md5, sha1, sha256;
  sums >> md5 >> sha1 >> sha256;
  ASSERT_EQ(sha256.size(), 64u) << expected.err;
  const std::string fields = "\"md5\":\"" + md5 + "\",\"sha1\":\"" + sha1 + "\",\"sha256\":\"" + sha256 + "\"\n";
  EXPECT_EQ(file.out, fields);
  EXPECT_EQ(input.out, fields);
  EXPECT_EQ(member.out, fields);
  // Text shows the SHA-256 under the heading; csv has the three as columns.
  EXPECT_NE(RunProgram("--hashes sample.exe empty.exe").out.find("==> sample.exe <==\nsha256: " + sha256 + "\n"),
            std::string::npos);
  EXPECT_NE(RunProgram("--hashes -f csv sample.exe").out.find("," + md5 + "," + sha1 + "," + sha256 + "\r\n"),
            std::string::npos);
}

// --format yara: the rules compile with yara, match the images they came
// from, and an image whose declares hash the same as an earlier one's gives
// no second rule of that name.
TEST_F(CliProgramTest, YaraRulesCompileAndMatchTheirImages) {
  WriteStandardFiles();
  WriteImage("other.exe", Declaring({{"kernel32", "VirtualAllocEx"}, {"kernel32", "WriteProcessMemory"},
                                     {"kernel32", "CreateRemoteThread"}}));
  const ProgramRun rules = RunScript("\"$CLI\" -f yara sample.exe other.exe sample.exe notvb.txt empty.exe >rules.yar");
  EXPECT_EQ(rules.exitStatus, 1);  // notvb.txt did not load
  const std::string text = ReadFile("rules.yar");
  std::size_t count = 0;
  for (std::size_t at = text.find("\nrule "); at != std::string::npos; at = text.find("\nrule ", at + 1)) ++count;
  EXPECT_EQ(count + (text.starts_with("rule ") ? 1 : 0), 2u) << text;
  const ProgramRun matches = RunScript("yara -w rules.yar sample.exe; yara -w rules.yar other.exe; yara -w rules.yar notvb.txt");
  EXPECT_EQ(matches.exitStatus, 0) << matches.err;
  std::istringstream lines(matches.out);
  std::string sampleMatch, otherMatch, extra;
  std::getline(lines, sampleMatch);
  std::getline(lines, otherMatch);
  EXPECT_TRUE(sampleMatch.starts_with("vb6_declares_") && sampleMatch.ends_with(" sample.exe")) << matches.out;
  EXPECT_TRUE(otherMatch.starts_with("vb6_declares_") && otherMatch.ends_with(" other.exe")) << matches.out;
  EXPECT_NE(sampleMatch.substr(0, 45), otherMatch.substr(0, 45));
  EXPECT_FALSE(std::getline(lines, extra)) << "a text file matched: " << extra;
  // An image without two function names gets a comment instead of a rule.
  EXPECT_NE(text.find("\n// empty.exe: no rule: its declares name 0 functions, fewer than 2 to hunt with\n"),
            std::string::npos)
      << text;

  // --hashes and -c go into the meta; --yara-min loosens the condition.
  const ProgramRun sums = RunScript("md5sum <other.exe | cut -c1-32");
  const ProgramRun meta = RunProgram("-f yara --hashes -c --yara-min 0.5 other.exe");
  EXPECT_EQ(meta.exitStatus, 0) << meta.err;
  EXPECT_NE(meta.out.find("        md5 = \"" + sums.out.substr(0, 32) + "\"\n        sha1 = \""), std::string::npos)
      << meta.out;
  EXPECT_NE(meta.out.find("\n        attack = \"T"), std::string::npos) << meta.out;
  EXPECT_NE(meta.out.find("\n        2 of ($n*)\n}\n"), std::string::npos) << meta.out;
}

// The rules of VB images, loosened to one name of each, find none of Wine's
// programs and libraries, nor this build's own programs: the VB anchor keeps
// them out whatever names they hold.
TEST_F(CliProgramTest, YaraRulesFindNoPeThatIsNoVbImage) {
  const std::filesystem::path wine = "/usr/lib/x86_64-linux-gnu/wine";
  if (!std::filesystem::is_directory(wine)) GTEST_SKIP() << "no Wine PE files on this machine";
  WriteStandardFiles();
  WriteImage("other.exe", Declaring({{"kernel32", "VirtualAllocEx"},
                                     {"kernel32", "WriteProcessMemory"},
                                     {"kernel32", "CreateRemoteThread"},
                                     {"user32", "MessageBoxA"}}));
  const ProgramRun rules = RunScript("\"$CLI\" -f yara --yara-min 1 sample.exe other.exe >rules.yar");
  ASSERT_EQ(rules.exitStatus, 0) << rules.err;
  const ProgramRun own = RunScript("yara -w rules.yar sample.exe; yara -w rules.yar other.exe");
  EXPECT_NE(own.out.find(" sample.exe\n"), std::string::npos) << own.out;
  EXPECT_NE(own.out.find(" other.exe\n"), std::string::npos) << own.out;
  const ProgramRun found = RunScript("yara -w -r rules.yar '" + wine.string() + "' && yara -w rules.yar \"$CLI\"");
  EXPECT_EQ(found.exitStatus, 0) << found.err;
  EXPECT_EQ(found.out, "");
}

// The archive library is loaded only by a run that reads archives, and a
// machine without it is told which package to install; the program itself
// needs no archive or YAML library to start.
TEST_F(CliProgramTest, TheArchiveLibraryIsLoadedOnlyForArchives) {
  WriteStandardFiles();
  const fixtures::FixtureFolder dir("brasq-library");
  ASSERT_TRUE(fixtures::MakeArchives(dir, {"plain.zip"}));
  const std::string zip = "'" + (dir.Path() / "plain.zip").string() + "'";
  const std::string missing = "BRASQ_ARCHIVE_LIBRARY=/nonexistent/libarchive.so.13 ";

  ProgramRun run = RunScript(missing + "\"$CLI\" --archives -f jsonl sample.exe " + zip);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "brasquellotherin-cli: --archives: archives are read with the archive library "
            "/nonexistent/libarchive.so.13, which could not be loaded (/nonexistent/libarchive.so.13: cannot open "
            "shared object file: No such file or directory); install the Debian package libarchive13\n");

  run = RunScript(missing + "\"$CLI\" -f jsonl sample.exe");
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out.rfind("{\"path\":\"sample.exe\",\"status\":\"ok\"", 0), 0u) << run.out;

  // plain.zip holds the sample and a text file, which is no image.
  run = RunScript("\"$CLI\" --archives -f jsonl " + zip);
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_NE(run.out.find("plain.zip!sample.exe\",\"archive\""), std::string::npos) << run.out;

  run = RunScript("readelf -d \"$CLI\" | grep NEEDED");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.out.find("libc.so"), std::string::npos) << run.out;
  for (const char* library : {"libarchive", "yaml", "libxml2", "libicu", "liblzma", "libzstd"}) {
    EXPECT_EQ(run.out.find(library), std::string::npos) << library << " is linked:\n" << run.out;
  }
}

TEST_F(CliProgramTest, AZipBombEndsAsTooLargeInBoundedTimeAndMemory) {
  if (fixtures::kAddressSanitizer) GTEST_SKIP() << kBoundUnderAsan;
  const fixtures::FixtureFolder dir("brasq-bomb");
  ASSERT_TRUE(fixtures::MakeArchives(dir, {"bomb.zip"}));
  const auto start = std::chrono::steady_clock::now();
  const ProgramRun run = RunProgram("--archives -f jsonl '" + (dir.Path() / "bomb.zip").string() + "'");
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("bomb.zip!zeros.bin: " + std::string(kOpenErrorText) +
                         " (member-too-large: the member holds more than 268435456 bytes"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("bomb.zip!sample.exe\",\"archive\":\"" + (dir.Path() / "bomb.zip").string() +
                         "\",\"member\":[\"sample.exe\"],\"status\":\"ok\""),
            std::string::npos);
  EXPECT_LT(run.peakKiB, kHoldingLimitKiB) << "largest resident size, in KiB";
  EXPECT_LT(took.count(), 60) << "seconds";
  RecordProperty("peak_kib", std::to_string(run.peakKiB));
  RecordProperty("seconds", std::to_string(took.count()));
}

// Members are read into memory only. With a shim preloaded that refuses and
// tells every opening for writing, a run over archives with hostile member
// names, nesting, damage and a bomb tells none; the same shim under a program
// that does write (touch) tells its write, so it is in force.
TEST_F(CliProgramTest, ReadingArchivesOpensNoFileForWriting) {
  const fixtures::FixtureFolder dir("brasq-no-write");
  ASSERT_TRUE(fixtures::MakeArchives(dir, {"names.zip", "deep5.zip", "samples.zip", "cut.zip", "samples.tar.xz",
                                           "sample.exe.bz2", "small-bomb.zip", "encrypted.7z"}));
  const std::string preload = "cd '" + dir.Path().string() +
                              "' && export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\"; "
                              "shim='" BRASQ_NO_WRITE_SHIM "'; ";
  const ProgramRun run = RunScript(
      preload + "for format in text jsonl csv; do LD_PRELOAD=$shim \"$CLI\" -a -j 2 --max-member-size 1048576 "
                "-f $format *.zip *.7z *.xz *.bz2 >/dev/null; done");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err.find("brasq-write-open"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("cut.zip!noise.bin"), std::string::npos) << run.err;

  const ProgramRun control = RunScript(preload + "LD_PRELOAD=$shim touch written.txt");
  EXPECT_NE(control.err.find("brasq-write-open: "), std::string::npos) << control.err;
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "written.txt"));
}

// Each kind of record the program writes is one that docs/record.schema.json
// describes, as scripts/validate_records.py checks it.
TEST_F(CliProgramTest, EveryKindOfRecordValidatesAgainstTheSchema) {
  WriteStandardFiles();
  fixtures::VbImageOptions x64 = fixtures::SampleProgramOptions();
  x64.optionalHeaderMagic = 0x20B;
  WriteImage("x64.exe", x64);
  fixtures::VbImage damaged = fixtures::BuildVbImage(fixtures::SampleProgramOptions());
  damaged.PokeU32(damaged.entryStubAt + 1, 0x1000);
  damaged.WriteTo("damaged.exe");
  std::filesystem::copy_file("sample.exe", "\xFF\xFE.exe");
  ASSERT_TRUE(fixtures::MakeArchives(Folder(), {"samples.zip", "deep5.zip", "cut.zip", "latin1-name.tar"}));
  const ProgramRun run = RunScript(
      "\"$CLI\" -f jsonl sample.exe empty.exe notvb.txt missing.exe x64.exe damaged.exe $'\\xff\\xfe.exe' - "
      "<sample.exe >records.jsonl\n"
      "\"$CLI\" -a -f jsonl samples.zip deep5.zip cut.zip latin1-name.tar >>records.jsonl\n"
      "'" BRASQ_PYTHON3 "' '" BRASQ_VALIDATE_RECORDS "' records.jsonl");
  EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "");
  const std::string records = ReadFile("records.jsonl");
  for (const char* kind :
       {"\"status\":\"ok\"", "\"declhash\":null,\"declset\":null", "\"code\":\"no-mz\"", "\"code\":\"not-32-bit\"",
        "\"code\":\"invalid-offset\"", "\"code\":\"not-found\"", "\"path_bytes\":", "{\"path\":\"-\"",
        "{\"path\":\"samples.zip!sample.exe\"", "\"code\":\"archive-too-deep\"", "\"code\":\"archive-damaged\""}) {
    EXPECT_NE(records.find(kind), std::string::npos) << kind;
  }
}

// The schema refuses what the records must never hold, and the validator says
// where and why.
TEST_F(CliProgramTest, TheValidatorNamesEachRecordTheSchemaRefuses) {
  const std::string ok = R"({"path":"a.exe","status":"ok","declares":[{"function":"F","library":"k.dll"}])";
  const std::string md5 = R"("d41d8cd98f00b204e9800998ecf8427e")";
  const std::string rejected = R"({"path":"a.exe","status":"rejected","declares":[],"message":")" +
                               std::string(kRejectedText) + R"(","reason":{"code":"no-mz","detail":"d"})";
  struct Case {
    std::string record;
    const char* fault;  // a part of what the validator says; none for a valid record
  };
  const Case cases[] = {
      {ok + R"(,"declhash":)" + md5 + R"(,"declset":)" + md5 + "}", nullptr},
      {R"({"path":"z.zip!a.exe","archive":"z.zip","member":["a.exe"],"status":"ok",)"
           R"("declares":[{"function":"F","library":"k.dll"}],"declhash":null,"declset":null,"md5":)" + md5 +
           R"(,"sha1":"da39a3ee5e6b4b0d3255bfef95601890afd80709","sha256":)"
           R"("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",)"
           R"("capabilities":[{"rule":"r","namespace":"n","attack":[{"tactic":"t","technique":"u","subtechnique":"","id":"T1055"}],"mbc":[{"objective":"o","behavior":"b","method":"","id":"E1055.m01"}],)"
           R"("declares":[{"function":"F","library":"k.dll"}],)"
           R"("pe_imports":[{"library":"USER32.DLL","function":"#5","ordinal":5}],"components":[]}]})",
       nullptr},
      {ok +
           R"(,"pe_imports":[],"pe_imports_note":"n","declhash":null,"declset":null,"project":{"name":"P","description":null,)"
           R"("exe_name":null,"help_file":null,"runtime":"MSVBVM50.DLL","runtime_build":null,"language_dll":"*",)"
           R"("code":"p-code","objects":[{"name":null,"kind":"form","methods":3}],"components":[{"file":"X.OCX",)"
           R"("progid":null,"clsid":null}],"sub_main":null}})",
       nullptr},
      {ok + R"(,"declhash":null,"declset":null,"project":{"name":"P"}})",
       "project: 'description' is a required property"},
      {ok + R"(,"pe_imports":[{"function":"F"}],"declhash":null,"declset":null})",
       "pe_imports/0: 'library' is a required property"},
      {rejected + R"(,"pe_imports":[]})", "pe_imports: False schema"},
      {ok +
           R"(,"declhash":null,"declset":null,"capabilities":[{"rule":"r","namespace":"n","attack":[],"mbc":[],"declares":[]}]})",
       "capabilities/0: 'pe_imports' is a required property"},
      {rejected + "}", nullptr},
      {ok + "}", "'declhash' is a required property"},
      {ok + R"(,"declhash":"D41D8CD98F00B204E9800998ECF8427E","declset":null})", "declhash:"},
      {ok + R"(,"declhash":null})", "'declset' is a required property"},
      {ok + R"(,"declhash":null,"declset":"0123"})", "declset:"},
      {ok + R"(,"declhash":null,"declset":null,"extra":1})", "'extra' was unexpected"},
      {ok + R"(,"declhash":null,"declset":null,"md5":)" + md5 + "}", "'sha1' is a dependency of 'md5'"},
      {R"({"path":"a.exe","archive":"z.zip","status":"ok","declares":[],"declhash":null,"declset":null})",
       "'member' is a dependency of 'archive'"},
      // Valid but for its order: the writers follow the schema's.
      {ok + R"(,"declhash":null,"declset":null,"pe_imports":[]})", "the record: 'pe_imports' comes after 'declset'"},
      {ok + R"(,"declset":null,"declhash":null})", "the record: 'declhash' comes after 'declset'"},
      {ok +
           R"(,"declhash":null,"declset":null,"capabilities":[{"rule":"r","namespace":"n","attack":["T1055"],"mbc":[],"declares":[],)"
           R"("pe_imports":[],"components":[]}]})",
       "'T1055' is not of type 'object'"},
      {R"({"path":"a.exe","status":"fine","declares":[]})", "status: 'fine' is not one of"},
      {R"({"path":"a.exe","status":"rejected","declares":[{"function":"F","library":"k.dll"}],"message":")" +
           std::string(kRejectedText) + R"(","reason":{"code":"no-mz","detail":"d"}})",
       "declares: [{'function': 'F', 'library': 'k.dll'}]"},
      {rejected + R"(,"declhash":null})", "declhash: False schema does not allow None"},
      {rejected + R"(,"declset":null})", "declset: False schema does not allow None"},
      {R"({"path":"a.exe","status":"error","declares":[],"message":")" + std::string(kOpenErrorText) +
           R"(","reason":{"code":"no-mz","detail":"d"}})",
       "reason/code: 'no-mz' is not one of"},
      {R"({"path":"a.exe","path_bytes":"/w=","status":"ok","declares":[],"declhash":null,"declset":null})",
       "path_bytes:"},
      {R"({"path":"a.exe","path":"b.exe","status":"ok","declares":[],"declhash":null,"declset":null})",
       "the key 'path' is repeated"},
      {"{\"path\":\"\xFF.exe\",\"status\":\"ok\",\"declares\":[],\"pe_imports\":[],\"declhash\":null,\"declset\":null}",
       "not UTF-8"},
  };
  std::string records;
  for (const Case& c : cases) records += c.record + "\n";
  WriteText("some.jsonl", records);
  const ProgramRun run = RunScript("'" BRASQ_PYTHON3 "' '" BRASQ_VALIDATE_RECORDS "' some.jsonl");
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].record);
    const std::string line = "some.jsonl:" + std::to_string(i + 1) + ": ";
    const std::size_t at = run.out.find(line);
    if (!cases[i].fault) {
      EXPECT_EQ(at, std::string::npos) << run.out;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::string said = run.out.substr(at, run.out.find('\n', at) - at);
    EXPECT_NE(said.find(cases[i].fault), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace brasq::cli::testing
