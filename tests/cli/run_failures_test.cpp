// The run when its input or output gives way: a path list that cannot be
// opened or read to its end, list lines too long to be paths, a report that
// cannot be written and a reader that goes away. Each ends the run in its own
// way, and what was reported by then stays reported.
#include <new>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "platform/path_utf8.h"
#include "tests/cli/run_command.h"

namespace brasq::cli::testing {
namespace {

const std::string kEmptyJson =
    "{\"path\":\"empty.exe\",\"status\":\"ok\",\"declares\":[],\"pe_imports\":[],\"declhash\":null,\"declset\":null}\n";
const std::string kSampleJson =
    "{\"path\":\"sample.exe\",\"status\":\"ok\",\"declares\":" + std::string(kSampleImportsJson) +
    ",\"pe_imports\":[],\"declhash\":\"" + std::string(kSampleDeclhash) + "\",\"declset\":\"" + Str(kSampleDeclset) +
    "\"}\n";

const std::string kTooLongDetail =
    "the list line is longer than the longest path the system accepts (" + LongestPathText() + ")";

// A list line too long to be a path: its record, with the part that was kept,
// and its message.
std::string TooLongRecord(const std::string& kept) {
  return "{\"path\":\"" + kept + "\u2026\",\"status\":\"error\",\"declares\":[],\"message\":\"" + Str(kOpenErrorText) +
         "\",\"reason\":{\"code\":\"path-too-long\",\"detail\":\"" + kTooLongDetail + "\"}}\n";
}
std::string TooLongMessage(const std::string& kept) {
  return kept + "\u2026: " + Str(kOpenErrorText) + " (path-too-long: " + kTooLongDetail + ")\n";
}

std::string ListMessage(std::string_view list, std::errc error) {
  return "brasquellotherin-cli: --paths-from " + Str(list) + ": " + Reason(error) + "\n";
}

class RunFailuresTest : public WorkDirTest {};

struct ListFailureCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;           // standard input, handed out four bytes a read
  std::error_code inputFails;  // how standard input ends after its bytes
  std::string out;
  std::string err;
};

TEST_F(RunFailuresTest, AListThatCannotBeReadToItsEndEndsTheRunWith3) {
  WriteStandardFiles();
  std::filesystem::create_directory("folder");
  const ListFailureCase cases[] = {
      {"a list that cannot be opened: nothing is run, not even the operands",
       {"--format", "jsonl", "sample.exe", "--paths-from", "nolist.txt"},
       "",
       {},
       "",
       ListMessage("nolist.txt", std::errc::no_such_file_or_directory)},
#ifdef _WIN32
      {"a folder cannot be opened as a list",
       {"--paths-from", "folder"},
       "",
       {},
       "",
       ListMessage("folder", std::errc::permission_denied)},
#else
      {"a folder opens, but does not read as a list",
       {"--paths-from", "folder"},
       "",
       {},
       "",
       ListMessage("folder", std::errc::is_a_directory)},
#endif
      {"closed standard input",
       {"--paths-from", "-"},
       "",
       std::make_error_code(std::errc::bad_file_descriptor),
       "",
       ListMessage("-", std::errc::bad_file_descriptor)},
      {"a read error mid-list: the paths before it keep their records, the unfinished line is dropped",
       {"--format", "jsonl", "--paths-from", "-"},
       "sample.exe\nempty.exe\nnotvb.t",
       std::make_error_code(std::errc::io_error),
       kSampleJson + kEmptyJson,
       ListMessage("-", std::errc::io_error)},
      {"3 outranks a path that did not load, whose message stays",
       {"--format", "csv", "--paths-from", "-"},
       "notvb.txt\n",
       std::make_error_code(std::errc::io_error),
       "path,function,library,declhash,declset,status,reason\r\nnotvb.txt,,,,,rejected,no-mz\r\n",
       "notvb.txt: " + Str(kRejectedText) + kNotVbWhy + "\n" + ListMessage("-", std::errc::io_error)},
  };
  for (const ListFailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeInput in(c.input, c.inputFails, 4);
    FakeOutput out;
    const RunResult result = RunWith(Args(c.args), in, out);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitCode, kExitIncomplete);
  }
}

struct LongLineCase {
  const char* name;
  std::string list;
  std::string out;
  std::string err;
  int exitCode;
};

// A line longer than the longest path the system accepts is no path: it gets
// one error record, cut short, and the list goes on.
TEST_F(RunFailuresTest, ALineLongerThanAnyPathIsOneErrorRecordAndTheListGoesOn) {
  WriteStandardFiles();
  const std::string longest(kLongestPath, 'a');
  const std::string tooLongRecord = TooLongRecord(longest);
  const std::string tooLongMessage = TooLongMessage(longest);
  const LongLineCase cases[] = {
      {"one character too many", "sample.exe\n" + longest + "a\nempty.exe\n", kSampleJson + tooLongRecord + kEmptyJson,
       tooLongMessage, 1},
      {"far too long, and the last line, without a newline", "sample.exe\n" + std::string(1 << 20, 'a'),
       kSampleJson + tooLongRecord, tooLongMessage, 1},
      {"too long lines in a row", longest + "aa\n" + longest + "a\r\n\n" + longest + "aaa",
       tooLongRecord + tooLongRecord + tooLongRecord, tooLongMessage + tooLongMessage + tooLongMessage, 1},
  };
  for (const LongLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Reads of 1000 bytes put the ends of lines and of reads in every relation.
    FakeInput in(c.list, {}, 1000);
    FakeOutput out;
    const RunResult result = RunWith(Args({"--format", "jsonl", "--paths-from", "-"}), in, out);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitCode, c.exitCode);
  }
}

// A line exactly as long as the longest path is a path: it is opened whole.
TEST_F(RunFailuresTest, ALineAsLongAsTheLongestPathIsOpenedWhole) {
  WriteStandardFiles();
#ifdef _WIN32
  // Names no file: a relative path this long is refused when it is opened.
  const std::string longest(kLongestPath, 'a');
  const std::string status = "error";
#else
  // ././…/sample.exe, padded with slashes to the longest path, names the sample.
  std::string longest = ".";
  while (longest.size() + 2 + 11 <= kLongestPath) longest += "/.";
  longest += std::string(kLongestPath - 11 - longest.size(), '/') + "/sample.exe";
  const std::string status = "ok";
#endif
  ASSERT_EQ(longest.size(), kLongestPath);
  for (const char* lineEnd : {"\n", "\r\n"}) {
    SCOPED_TRACE(::testing::PrintToString(lineEnd));
    FakeInput in(longest + lineEnd + "empty.exe" + lineEnd, {}, 1000);
    FakeOutput out;
    const RunResult result = RunWith(Args({"--format", "jsonl", "--paths-from", "-"}), in, out);
    const std::string start = "{\"path\":\"" + longest + "\",\"status\":\"" + status + "\"";
    EXPECT_EQ(result.out.substr(0, start.size()), start);
    EXPECT_EQ(result.out.find("path-too-long"), std::string::npos) << result.out.substr(start.size());
    EXPECT_TRUE(result.out.ends_with("\n" + kEmptyJson));
  }
}

// Hands out one line that never ends, as /dev/zero does, and notes what the
// report held once a megabyte of it had gone.
class EndlessLine final : public ByteReader {
 public:
  explicit EndlessLine(const FakeOutput& report) : report_(report) {}

  ReadResult Read(std::span<char> buffer) override {
    if (given_ >= kEnd) return {};
    if (given_ >= kLongestPathUtf8 + (1u << 20) && reportAfterAMegabyte.empty()) reportAfterAMegabyte = report_.Text();
    std::fill(buffer.begin(), buffer.end(), 'a');
    given_ += buffer.size();
    return {buffer.size(), {}};
  }

  static constexpr std::size_t kEnd = 64u << 20;
  std::string reportAfterAMegabyte;

 private:
  const FakeOutput& report_;
  std::size_t given_ = 0;
};

TEST_F(RunFailuresTest, ALineWithoutEndIsReportedOnceItPassesTheLongestPathAndIsNeverHeld) {
  WriteStandardFiles();
  FakeOutput out;
  EndlessLine list(out);
  // Two operands first, so that the run need not read ahead in the list; one
  // worker, so that they are reported before the list is read.
  const RunResult result =
      RunWith(Args({"--format", "jsonl", "-j", "1", "--paths-from", "-", "empty.exe", "empty.exe"}), list, out);
  const std::string tooLongRecord = TooLongRecord(std::string(kLongestPath, 'a'));
  EXPECT_EQ(list.reportAfterAMegabyte, kEmptyJson + kEmptyJson + tooLongRecord);
  EXPECT_EQ(result.out, kEmptyJson + kEmptyJson + tooLongRecord);
  EXPECT_EQ(result.exitCode, kExitNotLoaded);
}

// One worker reads the list only as far as the run has reported; more workers
// read a few paths a worker ahead, but never much further.
struct WorkersCase {
  const char* jobs;
  std::size_t mostListBytes;  // read from a list of 11-byte lines
};
const WorkersCase kWorkersCases[] = {{"1", 100}, {"4", 300}};

struct OutputFailureCase {
  const char* name;
  std::vector<std::string> args;
  std::size_t room;  // bytes standard output takes before it fails
  std::string out;
};

TEST_F(RunFailuresTest, AFailedWriteEndsTheRunWith3AndSaysWhy) {
  WriteStandardFiles();
  const OutputFailureCase cases[] = {
      {"the first record", {"--format", "jsonl", "--paths-from", "-"}, 0, ""},
      {"halfway through the records", {"--format", "jsonl", "--paths-from", "-"}, 100, kSampleJson.substr(0, 100)},
      {"text", {"--paths-from", "-"}, 30, "==> sample.exe <==\nGetTickCoun"},
      {"the csv header of an empty run", {"--format", "csv", "--paths-from", "list.txt"}, 10, "path,funct"},
      {"help", {"--help"}, 0, ""},
      {"version", {"--version"}, 5, "brasq"},
  };
  WriteText("list.txt", "");
  std::string list;
  for (int i = 0; i < 500; ++i) list += "sample.exe\nempty.exe\n";
  for (const OutputFailureCase& c : cases) {
    for (const WorkersCase& workers : kWorkersCases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(workers.jobs);
      FakeInput in(list, {}, 11);  // about one line a read
      FakeOutput out(c.room, std::make_error_code(std::errc::no_space_on_device));
      std::vector<std::string> args = c.args;
      args.insert(args.begin(), {"--jobs", workers.jobs});
      const RunResult result = RunWith(Args(args), in, out);
      EXPECT_EQ(result.out, c.out);
      EXPECT_EQ(result.err, "brasquellotherin-cli: standard output: " + Reason(std::errc::no_space_on_device) + "\n");
      EXPECT_EQ(result.exitCode, kExitIncomplete);
      EXPECT_EQ(out.Writes(), 1u) << "nothing is written after a failed write";
      EXPECT_LT(in.BytesRead(), workers.mostListBytes) << "the run went on after the write failed";
    }
  }
}

// Under `| head` the reader goes away: the run stops at once, says nothing
// more and does not go on loading the rest of the list.
TEST_F(RunFailuresTest, AClosedPipeEndsTheRunQuietlyAndAtOnce) {
  WriteStandardFiles();
  std::string list = "notvb.txt\n";
  for (int i = 0; i < 1000; ++i) list += "sample.exe\n";
  // The pipe closes at the first file's report, or at the second's.
  for (const std::size_t room : {std::size_t{0}, std::size_t{400}}) {
    for (const WorkersCase& workers : kWorkersCases) {
      SCOPED_TRACE(room);
      SCOPED_TRACE(workers.jobs);
      FakeInput in(list, {}, 11);  // about one line a read
      FakeOutput out(room, std::make_error_code(std::errc::broken_pipe));
      const RunResult result = RunWith(Args({"-j", workers.jobs, "--paths-from", "-"}), in, out);
      EXPECT_EQ(result.exitCode, kExitOutputClosed);
      const std::string oneFile = "==> sample.exe <==\n" + Str(kSampleText);
      EXPECT_EQ(result.out, (oneFile + "\n" + oneFile).substr(0, room));
      EXPECT_EQ(result.err, "notvb.txt: " + Str(kRejectedText) + kNotVbWhy + "\n");
      EXPECT_LT(in.BytesRead(), workers.mostListBytes) << "the run went on after the pipe closed";
    }
  }
}

class ReaderOutOfMemory final : public ByteReader {
 public:
  ReadResult Read(std::span<char> buffer) override {
    if (reads_++ > 0) throw std::bad_alloc();
    const std::string_view lines = "sample.exe\nempty.exe\n";
    std::copy(lines.begin(), lines.end(), buffer.begin());
    return {lines.size(), {}};
  }

 private:
  int reads_ = 0;
};

TEST_F(RunFailuresTest, AnAllocationFailureEndsTheRunWith3AndKeepsWhatWasReported) {
  WriteStandardFiles();
  ReaderOutOfMemory in;
  FakeOutput out;
  const RunResult result = RunWith(Args({"--format", "jsonl", "--paths-from", "-"}), in, out);
  // Both lines arrived in the first read; looking for a third ran out of memory.
  EXPECT_EQ(result.exitCode, kExitIncomplete);
  EXPECT_EQ(result.err, "brasquellotherin-cli: out of memory\n");
  EXPECT_EQ(result.out, kSampleJson + kEmptyJson);
}

}  // namespace
}  // namespace brasq::cli::testing
