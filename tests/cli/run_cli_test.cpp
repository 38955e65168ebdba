// The command line driven in-process: each format's exact output, exit codes,
// usage errors, path lists and the streaming of results.
#include <sstream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/run_cli.h"
#include "tests/cli/work_dir.h"

namespace brasq::cli::testing {
namespace {

using fixtures::Declare;

struct RunResult {
  int exitCode;
  std::string out;
  std::string err;
};

RunResult RunCommand(const std::vector<std::string>& utf8Args, const std::string& input = "") {
  std::vector<PathText> args;
  for (const std::string& arg : utf8Args) args.push_back(Arg(arg));
  std::istringstream in(input);
  std::ostringstream out, err;
  const int exitCode = RunCli(args, in, out, err);
  return {exitCode, out.str(), err.str()};
}

std::string Str(std::string_view text) { return std::string(text); }

const std::string kUsage = Str(kUsageLine) + "\n";

class RunCliTest : public WorkDirTest {};

struct FormatCase {
  const char* name;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int exitCode;
};

// A load that fails halfway through the walk: the first row is read, then the
// second record's library address 0 is an invalid offset.
fixtures::VBImageOptions HalfWalked() { return Declaring({{"k", "First"}, {std::nullopt, "Second"}}); }

TEST_F(RunCliTest, EachFormatWritesExactlyItsRecords) {
  WriteStandardFiles();
  WriteImage("half.exe", HalfWalked());
  const std::string rejected = "notvb.txt: " + Str(kRejectedText) + kNotVbWhy + "\n";
  const std::string missing = "missing.exe: " + Str(kOpenErrorText) + kMissingWhy + "\n";
  const std::string halfWhy = "invalid-offset: a declared library name: offset -4194304 lies outside the valid file offsets";
  const std::string sampleJson = "{\"path\":\"sample.exe\",\"status\":\"ok\",\"imports\":" + Str(kSampleImportsJson) + "}\n";

  const FormatCase cases[] = {
      {"text, one path: rows only", {"sample.exe"}, Str(kSampleText), "", 0},
      {"text is the default, --format text the same", {"--format", "text", "sample.exe"}, Str(kSampleText), "", 0},
      {"text, several paths: headings for loaded files, blank line between",
       {"sample.exe", "notvb.txt", "missing.exe", "empty.exe"},
       "==> sample.exe <==\n" + Str(kSampleText) + "\n==> empty.exe <==\n", rejected + missing, 1},
      {"text, first path fails: no blank line before the first heading",
       {"missing.exe", "sample.exe"}, "==> sample.exe <==\n" + Str(kSampleText), missing, 1},
      {"text, a load failing halfway shows none of its rows",
       {"half.exe"}, "", "half.exe: " + Str(kOpenErrorText) + " (" + halfWhy + ")\n", 1},
      {"jsonl, every path in input order, with status and message",
       {"--format", "jsonl", "sample.exe", "notvb.txt", "missing.exe", "empty.exe"},
       sampleJson +
           "{\"path\":\"notvb.txt\",\"status\":\"rejected\",\"imports\":[],\"message\":\"" + Str(kRejectedText) + "\"" +
           kNotVbJson + "}\n"
           "{\"path\":\"missing.exe\",\"status\":\"error\",\"imports\":[],\"message\":\"" + Str(kOpenErrorText) + "\"" +
           kMissingJson + "}\n"
           "{\"path\":\"empty.exe\",\"status\":\"ok\",\"imports\":[]}\n",
       rejected + missing, 1},
      {"jsonl, a load failing halfway reports no rows, and the next load its own",
       {"--format", "jsonl", "half.exe", "empty.exe"},
       "{\"path\":\"half.exe\",\"status\":\"error\",\"imports\":[],\"message\":\"" + Str(kOpenErrorText) +
           "\",\"reason\":{\"code\":\"invalid-offset\",\"detail\":\"a declared library name: offset -4194304 lies outside "
           "the valid file offsets\"}}\n"
       "{\"path\":\"empty.exe\",\"status\":\"ok\",\"imports\":[]}\n",
       "half.exe: " + Str(kOpenErrorText) + " (" + halfWhy + ")\n", 1},
      {"jsonl, the path as given, quotes and all",
       {"--format=jsonl", "\"sample.exe\""},
       "{\"path\":\"\\\"sample.exe\\\"\",\"status\":\"ok\",\"imports\":" + Str(kSampleImportsJson) + "}\n", "", 0},
      {"csv, header and one CRLF record a row; failed paths have none",
       {"--format", "csv", "sample.exe", "notvb.txt", "empty.exe"},
       "path,function,library\r\n"
       "sample.exe,GetTickCount,kernel32.dll\r\n"
       "sample.exe,MessageBoxA,user32.dll\r\n"
       "sample.exe,Sleep,kernel32.dll\r\n"
       "sample.exe,RegOpenKeyExA,advapi32.dll\r\n"
       "sample.exe,ShellExecuteA,shell32.dll\r\n",
       rejected, 1},
      {"options may follow the paths", {"sample.exe", "--format", "csv", "empty.exe"},
       "path,function,library\r\n"
       "sample.exe,GetTickCount,kernel32.dll\r\n"
       "sample.exe,MessageBoxA,user32.dll\r\n"
       "sample.exe,Sleep,kernel32.dll\r\n"
       "sample.exe,RegOpenKeyExA,advapi32.dll\r\n"
       "sample.exe,ShellExecuteA,shell32.dll\r\n",
       "", 0},
      {"after -- an option spelling is a path", {"--", "--format", "sample.exe"},
       "==> sample.exe <==\n" + Str(kSampleText), "--format: " + Str(kOpenErrorText) + kMissingWhy + "\n", 1},
      {"a lone - is a path", {"-"}, "", "-: " + Str(kOpenErrorText) + kMissingWhy + "\n", 1},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = RunCommand(c.args);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitCode, c.exitCode);
  }
}

TEST_F(RunCliTest, TextPadsFunctionNamesTo50CharactersOrOneSpace) {
  WriteImage("widths.exe", Declaring({{"k", std::string(49, 'A')},
                                      {"k", std::string(50, 'B')},
                                      {"k", std::string(51, 'C')},
                                      {"Lib.DLL", ""}}));
  EXPECT_EQ(RunCommand({"widths.exe"}).out, std::string(49, 'A') + " k.dll\n" +
                                         std::string(50, 'B') + " k.dll\n" +
                                         std::string(51, 'C') + " k.dll\n" +
                                         std::string(50, ' ') + "Lib.DLL\n");
}

TEST_F(RunCliTest, JsonEscapesQuotesBackslashesAndControlBytes) {
  WriteImage("odd.exe", Declaring({{"lib\"q", "say \"hi\" \\ now"},
                                   {"k", "\x01\x02\x1f\x7f end"},
                                   {"k", "\b\f\n\r\t"}}));
  const RunResult result = RunCommand({"--format", "jsonl", "odd.exe"});
  EXPECT_EQ(result.out,
            "{\"path\":\"odd.exe\",\"status\":\"ok\",\"imports\":["
            "{\"function\":\"say \\\"hi\\\" \\\\ now\",\"library\":\"lib\\\"q.dll\"},"
            "{\"function\":\"\\u0001\\u0002\\u001f\x7f end\",\"library\":\"k.dll\"},"
            "{\"function\":\"\\b\\f\\n\\r\\t\",\"library\":\"k.dll\"}]}\n");
  EXPECT_EQ(result.exitCode, 0);
}

TEST_F(RunCliTest, CsvQuotesFieldsWithCommasQuotesAndLineBreaks) {
  WriteImage("we,ird.exe", Declaring({{"k", "a,b"},
                                      {"k", "say \"hi\""},
                                      {"k", "two\nlines"},
                                      {"k", "cr\rhere"},
                                      {"x,y", "plain"}}));
  EXPECT_EQ(RunCommand({"--format", "csv", "we,ird.exe"}).out,
            "path,function,library\r\n"
            "\"we,ird.exe\",\"a,b\",k.dll\r\n"
            "\"we,ird.exe\",\"say \"\"hi\"\"\",k.dll\r\n"
            "\"we,ird.exe\",\"two\nlines\",k.dll\r\n"
            "\"we,ird.exe\",\"cr\rhere\",k.dll\r\n"
            "\"we,ird.exe\",plain,\"x,y.dll\"\r\n");
}

TEST_F(RunCliTest, AnUndecodablePathIsReportedAsValidUtf8) {
#ifdef _WIN32
  const PathText path = L"bad\xD800.exe";  // an unpaired surrogate
#else
  const PathText path = "bad\xFF.exe";     // a byte that is no UTF-8
#endif
  std::istringstream in;
  std::ostringstream out, err;
  EXPECT_EQ(RunCli(std::vector<PathText>{Arg("--format"), Arg("jsonl"), path}, in, out, err), 1);
  EXPECT_EQ(out.str(), "{\"path\":\"bad\xEF\xBF\xBD.exe\",\"status\":\"error\",\"imports\":[],\"message\":\"" +
                           Str(kOpenErrorText) + "\"" + kMissingJson + "}\n");
  EXPECT_EQ(err.str(), "bad\xEF\xBF\xBD.exe: " + Str(kOpenErrorText) + kMissingWhy + "\n");
}

#ifndef _WIN32
// Elsewhere than Windows, bytes 0x80-0xFF of names become text through
// Windows-1252 (Windows uses its own ANSI code page), and a file name may hold
// any byte.

TEST_F(RunCliTest, HighBytesOfNamesBecomeUtf8InEveryFormat) {
  WriteImage("high.exe", Declaring({{"\xE9", "\x80\x81\x8D\x8F\x90\x9D\xE9\xFF"}}));
  const std::string function = "\xE2\x82\xAC\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D\xC3\xA9\xC3\xBF";
  // Eight characters wide, whatever their UTF-8 length.
  EXPECT_EQ(RunCommand({"high.exe"}).out, function + std::string(42, ' ') + "\xC3\xA9.dll\n");
  EXPECT_EQ(RunCommand({"--format", "jsonl", "high.exe"}).out,
            "{\"path\":\"high.exe\",\"status\":\"ok\",\"imports\":[{\"function\":\"" + function +
                "\",\"library\":\"\xC3\xA9.dll\"}]}\n");
  EXPECT_EQ(RunCommand({"--format", "csv", "high.exe"}).out,
            "path,function,library\r\nhigh.exe," + function + ",\xC3\xA9.dll\r\n");
}

TEST_F(RunCliTest, ALoadedFileWithAnUndecodableNameIsShownWithReplacementCharacters) {
  WriteImage("bad\xFF\xC3.exe", fixtures::SampleProgramOptions());
  WriteImage("empty.exe", Declaring({}));
  const std::string shown = "bad\xEF\xBF\xBD\xEF\xBF\xBD.exe";
  EXPECT_EQ(RunCommand({"bad\xFF\xC3.exe", "empty.exe"}).out,
            "==> " + shown + " <==\n" + Str(kSampleText) + "\n==> empty.exe <==\n");
  const std::string csvStart = "path,function,library\r\n" + shown + ",GetTickCount,kernel32.dll\r\n";
  EXPECT_EQ(RunCommand({"--format", "csv", "bad\xFF\xC3.exe"}).out.substr(0, csvStart.size()), csvStart);
}
#endif

struct UsageCase {
  std::vector<std::string> args;
  std::string problem;
};

TEST_F(RunCliTest, UsageErrorsExitWith2AndOneUsageLine) {
  WriteStandardFiles();
  const UsageCase cases[] = {
      {{}, "no path given"},
      {{"--format", "jsonl"}, "no path given"},
      {{"--bogus", "sample.exe"}, "unknown option '--bogus'"},
      {{"-x", "sample.exe"}, "unknown option '-x'"},
      {{"sample.exe", "--format"}, "option '--format' needs a value"},
      {{"--format", "xml", "sample.exe"}, "unknown format 'xml' (text, jsonl or csv)"},
      {{"--format=", "sample.exe"}, "unknown format '' (text, jsonl or csv)"},
      {{"--format", "csv", "--format", "csv", "sample.exe"}, "option '--format' given twice"},
      {{"--paths-from"}, "option '--paths-from' needs a value"},
      {{"--paths-from="}, "option '--paths-from' needs a file name"},
      {{"--paths-from", "-", "--paths-from", "-"}, "option '--paths-from' given twice"},
      {{"--paths-from", "nolist.txt", "sample.exe"}, "cannot read the path list 'nolist.txt'"},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult result = RunCommand(c.args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "brasquellotherin-cli: " + c.problem + "\n" + kUsage);
  }
}

TEST_F(RunCliTest, HelpAndVersionGoToStandardOutput) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"-h", "--bogus"},
                                               {"sample.exe", "--help"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult help = RunCommand(args);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.substr(0, kUsage.size()), kUsage);
    EXPECT_NE(help.out.find("--paths-from FILE"), std::string::npos);
    EXPECT_EQ(help.err, "");
  }
  const RunResult version = RunCommand({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "brasquellotherin-cli 0.1.0\n");
  EXPECT_EQ(version.err, "");
}

struct ListCase {
  const char* name;
  std::vector<std::string> args;
  std::string list;   // written to list.txt
  std::string input;  // standard input
  std::string out;
  int exitCode;
};

TEST_F(RunCliTest, PathListsFollowTheOperandsLineByLine) {
  WriteStandardFiles();
  const std::string sampleJson = "{\"path\":\"sample.exe\",\"status\":\"ok\",\"imports\":" + Str(kSampleImportsJson) + "}\n";
  const std::string emptyJson = "{\"path\":\"empty.exe\",\"status\":\"ok\",\"imports\":[]}\n";
  const ListCase cases[] = {
      {"operands first, CR LF and LF lines, empty lines skipped, no final newline",
       {"--format", "jsonl", "--paths-from", "list.txt", "empty.exe"}, "sample.exe\r\n\r\n\nnotvb.txt\nempty.exe", "",
       emptyJson + sampleJson +
           "{\"path\":\"notvb.txt\",\"status\":\"rejected\",\"imports\":[],\"message\":\"" + Str(kRejectedText) + "\"" +
               kNotVbJson + "}\n" +
           emptyJson,
       1},
      {"- reads standard input", {"--format", "jsonl", "--paths-from", "-"}, "", "empty.exe\nsample.exe\n",
       emptyJson + sampleJson, 0},
      {"one path from a list: no heading", {"--paths-from=-"}, "", "sample.exe\n", Str(kSampleText), 0},
      {"two paths from a list: headings", {"--paths-from", "list.txt"}, "sample.exe\nempty.exe\n", "",
       "==> sample.exe <==\n" + Str(kSampleText) + "\n==> empty.exe <==\n", 0},
      {"an operand and a list line make two paths", {"--paths-from", "-", "empty.exe"}, "", "sample.exe\n",
       "==> empty.exe <==\n\n==> sample.exe <==\n" + Str(kSampleText), 0},
      {"an empty list loads nothing and fails nothing", {"--format", "csv", "--paths-from", "list.txt"}, "", "",
       "path,function,library\r\n", 0},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText("list.txt", c.list);
    const RunResult result = RunCommand(c.args, c.input);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.exitCode, c.exitCode);
  }
}

// Hands out a path list one line per read and notes what the report held each
// time the run asked for more.
class LineByLineList : public std::streambuf {
 public:
  LineByLineList(std::vector<std::string> lines, const std::ostringstream& report)
      : lines_(std::move(lines)), report_(report) {}

  std::vector<std::string> reportWhenLineWasRead;

 protected:
  int_type underflow() override {
    if (next_ == lines_.size()) return traits_type::eof();
    reportWhenLineWasRead.push_back(report_.str());
    current_ = lines_[next_++] + "\n";
    setg(current_.data(), current_.data(), current_.data() + current_.size());
    return traits_type::to_int_type(current_[0]);
  }

 private:
  std::vector<std::string> lines_;
  const std::ostringstream& report_;
  std::size_t next_ = 0;
  std::string current_;
};

TEST_F(RunCliTest, EachFileIsReportedBeforeTheListIsReadFurther) {
  const std::vector<std::string> names = {"a.exe", "b.exe", "c.exe", "d.exe", "e.exe"};
  std::vector<std::string> records;
  for (const std::string& name : names) {
    WriteImage(name, Declaring({{"k", "F"}}));
    records.push_back("{\"path\":\"" + name + "\",\"status\":\"ok\",\"imports\":[{\"function\":\"F\",\"library\":\"k.dll\"}]}\n");
  }
  std::ostringstream out, err;
  LineByLineList list(names, out);
  std::istream in(&list);
  ASSERT_EQ(RunCli(std::vector<PathText>{Arg("--format"), Arg("jsonl"), Arg("--paths-from"), Arg("-")}, in, out, err), 0);

  // The first two lines are read before any load, to know whether headings are
  // due; from then on, line k is read only once the k files before it are out.
  ASSERT_EQ(list.reportWhenLineWasRead.size(), names.size());
  std::string reported;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k >= 2) {
      EXPECT_EQ(list.reportWhenLineWasRead[k], reported) << "reading line " << k;
    }
    reported += records[k];
  }
  EXPECT_EQ(out.str(), reported);
}

}  // namespace
}  // namespace brasq::cli::testing
