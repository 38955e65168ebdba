// The command line driven in-process: each format's exact output, exit codes,
// usage errors, path lists and the streaming of results.
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "platform/path_utf8.h"
#include "tests/cli/run_command.h"
#ifndef _WIN32
#include "tests/cli/as_other_user.h"
#endif

namespace brasq::cli::testing {
namespace {

using fixtures::StoredDeclare;

// Every usage error ends standard error with this: the usage text and the help pointer, each on a
// line of its own, after the problem line.
const std::string kUsage = UsageText() + "\n" + Str(kHelpPointer) + "\n";

// Each csv run starts with this header, even a run that loads nothing. Every row, the header
// included, ends in CRLF.
const std::string kCsvHeader = "path,function,library,declhash,declset,status,reason\r\n";
// One row per declare of sample.exe. Every row repeats the file's declhash and declset and has
// status ok with an empty reason, so a path's hashes stand on each of its rows.
const std::string kSampleCsv =
    kCsvHeader +
    "sample.exe,GetTickCount,kernel32.dll,47f870843fc77a15b32a0bdd843b6342,459e1aea47febf0bf0990a4e678f7ac1,ok,\r\n"
    "sample.exe,MessageBoxA,user32.dll,47f870843fc77a15b32a0bdd843b6342,459e1aea47febf0bf0990a4e678f7ac1,ok,\r\n"
    "sample.exe,Sleep,kernel32.dll,47f870843fc77a15b32a0bdd843b6342,459e1aea47febf0bf0990a4e678f7ac1,ok,\r\n"
    "sample.exe,RegOpenKeyExA,advapi32.dll,47f870843fc77a15b32a0bdd843b6342,459e1aea47febf0bf0990a4e678f7ac1,ok,\r\n"
    "sample.exe,ShellExecuteA,shell32.dll,47f870843fc77a15b32a0bdd843b6342,459e1aea47febf0bf0990a4e678f7ac1,ok,\r\n";

// The whole jsonl record of sample.exe under the given path. The path is pasted in as it is, so a
// caller must pass it already JSON-escaped, as the quoted-name test does.
std::string SampleJson(std::string_view jsonPath) {
  return "{\"path\":\"" + Str(jsonPath) + "\",\"status\":\"ok\",\"declares\":" + Str(kSampleImportsJson) +
         ",\"pe_imports\":[],\"declhash\":\"" + Str(kSampleDeclhash) + "\",\"declset\":\"" + Str(kSampleDeclset) +
         "\"}\n";
}

class RunCliTest : public WorkDirTest {};

// A load that fails halfway through the walk: the first row is read, then the
// second record's library address 0 is an invalid offset.
fixtures::VbImageOptions HalfWalked() { return Declaring({{"k", "First"}, {std::nullopt, "Second"}}); }

// Standard output and standard error are compared whole, case by case. The exit code is 1 as soon
// as any path fails to load, and 0 when all load, an image without declares included.
TEST_F(RunCliTest, EachFormatWritesExactlyItsRecords) {
  WriteStandardFiles();
  WriteImage("half.exe", HalfWalked());
  // The line a rejected or unopened path puts on standard error. It is the same in every format
  // and comes in input order, even when that path also has a record on standard output.
  const std::string rejected = "notvb.txt: " + Str(kRejectedText) + kNotVbWhy + "\n";
  const std::string missing = "missing.exe: " + Str(kOpenErrorText) + kMissingWhy + "\n";
  // Text puts the reason's code and detail in parentheses after the message. Jsonl splits the same
  // two into a reason object, and csv keeps only the code.
  const std::string halfWhy =
      " (invalid-offset: a declared library name: offset -4194304 lies outside the valid file offsets)";

  // Each case holds a name, the arguments, the expected standard output and standard error, and
  // the exit code. In text a path that did not load gets no heading, and a blank line comes only
  // between two sections, never before the first.
  const CommandCase cases[] = {
      {"text, one path: rows only", {"sample.exe"}, Str(kSampleText), "", 0},
      {"text is the default, --format text the same", {"--format", "text", "sample.exe"}, Str(kSampleText), "", 0},
      {"text, one image without declares says so", {"empty.exe"}, "(no declares)\n", "", 0},
      {"text, one rejected path: its message alone", {"notvb.txt"}, "", rejected, 1},
      {"text, several paths: headings for loaded files, blank line between",
       {"sample.exe", "notvb.txt", "missing.exe", "empty.exe"},
       "==> sample.exe <==\n" + Str(kSampleText) + "\n==> empty.exe <==\n(no declares)\n",
       rejected + missing,
       1},
      {"text, first path fails: no blank line before the first heading",
       {"missing.exe", "sample.exe"},
       "==> sample.exe <==\n" + Str(kSampleText),
       missing,
       1},
      {"text, a load failing halfway shows none of its rows",
       {"half.exe"},
       "",
       "half.exe: " + Str(kOpenErrorText) + halfWhy + "\n",
       1},
      {"jsonl, every path in input order, with status and message",
       {"--format", "jsonl", "sample.exe", "notvb.txt", "missing.exe", "empty.exe"},
       SampleJson("sample.exe") + "{\"path\":\"notvb.txt\",\"status\":\"rejected\",\"declares\":[],\"message\":\"" +
           Str(kRejectedText) + "\"" + kNotVbJson +
           "}\n"
           "{\"path\":\"missing.exe\",\"status\":\"error\",\"declares\":[],\"message\":\"" +
           Str(kOpenErrorText) + "\"" + kMissingJson +
           "}\n"
           "{\"path\":\"empty.exe\",\"status\":\"ok\",\"declares\":[],\"pe_imports\":[],\"declhash\":null,\"declset\":"
           "null}\n",
       rejected + missing,
       1},
      {"jsonl, a load failing halfway reports no rows, and the next load its own",
       {"--format", "jsonl", "half.exe", "empty.exe"},
       "{\"path\":\"half.exe\",\"status\":\"error\",\"declares\":[],\"message\":\"" + Str(kOpenErrorText) +
           "\",\"reason\":{\"code\":\"invalid-offset\",\"detail\":\"a declared library name: offset -4194304 lies "
           "outside "
           "the valid file offsets\"}}\n"
           "{\"path\":\"empty.exe\",\"status\":\"ok\",\"declares\":[],\"pe_imports\":[],\"declhash\":null,\"declset\":"
           "null}\n",
       "half.exe: " + Str(kOpenErrorText) + halfWhy + "\n",
       1},
      {"csv, header and one CRLF record a row; a path without rows has one record without names",
       {"--format", "csv", "sample.exe", "notvb.txt", "missing.exe", "half.exe", "empty.exe"},
       kSampleCsv + "notvb.txt,,,,,rejected,no-mz\r\n"
                    "missing.exe,,,,,error,not-found\r\n"
                    "half.exe,,,,,error,invalid-offset\r\n"
                    "empty.exe,,,,,ok,\r\n",
       rejected + missing + "half.exe: " + Str(kOpenErrorText) + halfWhy + "\n",
       1},
      {"csv, the columns options add come after status and reason",
       {"--hashes", "--format", "csv", "notvb.txt", "missing.exe"},
       "path,function,library,declhash,declset,status,reason,md5,sha1,sha256\r\n"
       "notvb.txt,,,,,rejected,no-mz,8c1413fd0499c89bb0d5fab9f70db9fc,5f16fc799a18f0fa11e3d0013cb99f238f80dd4c,"
       "55ae568a329cc5c482ede7f63e98f2b83e366a6f9ee4e1b2da2ee371fdfe0a93\r\n"
       "missing.exe,,,,,error,not-found,,,\r\n",
       rejected + missing,
       1},
      {"options may follow the paths",
       {"sample.exe", "--format", "csv", "empty.exe"},
       kSampleCsv + "empty.exe,,,,,ok,\r\n",
       "",
       0},
      {"after -- an option spelling is a path",
       {"--", "--format", "sample.exe"},
       "==> sample.exe <==\n" + Str(kSampleText),
       "--format: " + Str(kOpenErrorText) + kMissingWhy + "\n",
       1},
      {"a lone - reads one image from standard input, here empty",
       {"-"},
       "",
       "-: " + Str(kRejectedText) + " (no-mz: no MZ signature at offset 0 (the file has 0 bytes))\n",
       1},
  };
  ExpectCommands(cases);
}

// A program that uses the Winsock control, calls SendMessageA through a type
// library and declares Sleep: its PE imports in every record, its project's
// facts only with --project, and a rule over each source firing on it.
fixtures::VbImageOptions WinsockClient() {
  fixtures::VbImageOptions options = Declaring({{"kernel32", "Sleep"}});
  fixtures::StoredProject project;
  project.name = "Client";
  project.exeName = "client";
  project.nativeCode = true;
  // The last number of each object is its method count, which the project record shows as 4 and 2.
  project.objects = {{"frmMain", 0x18083, 4}, {"modMain", 0x18001, 2}};
  // The progid in the record joins the component's second and third strings with a dot.
  project.components = {{"MSWINSCK.OCX", "MSWinsockLib", "Winsock",
                         {0x96, 0xD8, 0x8D, 0x24, 0x45, 0xBB, 0xCF, 0x11, 0x9A, 0xBC, 0x00, 0x80, 0xC7, 0xE7, 0xB7,
                          0x8D}}};
  options.project = project;
  // One function is imported by name and one by ordinal 2000 with an empty name. The record lists
  // both under USER32.DLL, the ordinal as "#2000" with an ordinal field, and MSVBVM60.DLL, given
  // no function, adds no entry.
  options.imports = {"USER32.DLL", "MSVBVM60.DLL"};
  options.importedFunctions = {{{"SendMessageA"}, {"", 2000}}};
  return options;
}

TEST_F(RunCliTest, TheProjectsFactsComeWithProjectAndThePeImportsAlways) {
  WriteStandardFiles();
  WriteImage("client.exe", WinsockClient());
  // The start that every jsonl record of client.exe shares, up to the opening quote of the declare
  // hash. The hash itself is read from a run below rather than written out here.
  const std::string rows = "\"declares\":[{\"function\":\"Sleep\",\"library\":\"kernel32.dll\"}],\"pe_imports\":"
                           "[{\"library\":\"USER32.DLL\",\"function\":\"SendMessageA\"},{\"library\":\"USER32.DLL\","
                           "\"function\":\"#2000\",\"ordinal\":2000}],\"declhash\":\"";
  // description and help_file are not set in the stored project above, so they come out null.
  const std::string project =
      "\"project\":{\"name\":\"Client\",\"description\":null,\"exe_name\":\"client\",\"help_file\":null,"
      "\"runtime\":\"MSVBVM60.DLL\",\"runtime_build\":8964,\"language_dll\":\"*\",\"code\":\"native\","
      "\"objects\":[{\"name\":\"frmMain\",\"kind\":\"form\",\"methods\":4},{\"name\":\"modMain\",\"kind\":"
      "\"module\",\"methods\":2}],\"components\":[{\"file\":\"MSWINSCK.OCX\",\"progid\":\"MSWinsockLib.Winsock\","
      "\"clsid\":\"{248DD896-BB45-11CF-9ABC-0080C7E7B78D}\"}],\"sub_main\":false}";
  // Without --project the record must begin with exactly the path, status and rows, and no project
  // key may appear anywhere in the output.
  const RunResult plain = RunCommand({"-f", "jsonl", "client.exe"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  ASSERT_EQ(plain.out.rfind("{\"path\":\"client.exe\",\"status\":\"ok\"," + rows, 0), 0u) << plain.out;
  EXPECT_EQ(plain.out.find("project"), std::string::npos) << "no facts without --project";
  // The declare hash is the 32 characters after the 11 of declhash":". It is taken from this run
  // so the cases below can hold it without writing it out.
  const std::string hash = plain.out.substr(plain.out.find("declhash\":\"") + 11, 32);
  // The MD5 of "kernel32.dll!sleep\n".
  const std::string set = "e1b4e02402d53274541c0e26025ad188";
  // Gives each sample.exe csv row an empty last column for the project. The header row is dropped,
  // then a comma goes before every CRLF, so "...,ok,\r\n" becomes "...,ok,,\r\n".
  const std::string sampleCsv = kSampleCsv.substr(kCsvHeader.size());
  std::string sampleCsvWithColumn;
  for (std::size_t at = 0; at < sampleCsv.size();) {
    const std::size_t end = sampleCsv.find("\r\n", at);
    sampleCsvWithColumn += sampleCsv.substr(at, end - at) + ",\r\n";
    at = end + 2;
  }

  // The empty.exe record shows what a header without the project's strings gives: null names and
  // objects, an empty language_dll and p-code. In text each name is padded so the library starts
  // at column 50: "Sleep" takes 45 spaces and "SendMessageA" 38.
  const CommandCase cases[] = {
      {"jsonl: after the declare hash, none for a path that did not load; a header without the project's "
       "strings and object table has null there",
       {"--project", "-f", "jsonl", "client.exe", "notvb.txt", "empty.exe"},
       "{\"path\":\"client.exe\",\"status\":\"ok\"," + rows + hash + "\",\"declset\":\"" + set + "\"," + project +
           "}\n{\"path\":\"notvb.txt\",\"status\":\"rejected\",\"declares\":[],\"message\":\"" + Str(kRejectedText) +
           "\"" + kNotVbJson +
           "}\n{\"path\":\"empty.exe\",\"status\":\"ok\",\"declares\":[],\"pe_imports\":[],\"declhash\":null,"
           "\"declset\":null,"
           "\"project\":{\"name\":null,\"description\":null,\"exe_name\":null,\"help_file\":null,\"runtime\":"
           "\"MSVBVM60.DLL\",\"runtime_build\":0,\"language_dll\":\"\",\"code\":\"p-code\",\"objects\":null,"
           "\"components\":[],\"sub_main\":false}}\n",
       "notvb.txt: " + Str(kRejectedText) + kNotVbWhy + "\n",
       1},
      {"csv: the project's name last, empty where there is none",
       {"--project", "-f", "csv", "client.exe", "sample.exe", "notvb.txt"},
       "path,function,library,declhash,declset,status,reason,project\r\nclient.exe,Sleep,kernel32.dll," + hash + "," +
           set + ",ok,,Client\r\n" + sampleCsvWithColumn + "notvb.txt,,,,,rejected,no-mz,\r\n",
       "notvb.txt: " + Str(kRejectedText) + kNotVbWhy + "\n",
       1},
      {"text: the project's lines above the rows, the PE imports below",
       {"--project", "client.exe"},
       "project: Client (native, MSVBVM60.DLL)\nobjects: frmMain (form), modMain (module)\n"
       "components: MSWINSCK.OCX (MSWinsockLib.Winsock)\nSleep" +
           std::string(45, ' ') + "kernel32.dll\npe imports:\nSendMessageA" + std::string(38, ' ') +
           "USER32.DLL\n#2000" + std::string(45, ' ') + "USER32.DLL\n",
       "",
       0},
      {"text without --project: the PE imports alone",
       {"client.exe"},
       "Sleep" + std::string(45, ' ') + "kernel32.dll\npe imports:\nSendMessageA" + std::string(38, ' ') +
           "USER32.DLL\n#2000" + std::string(45, ' ') + "USER32.DLL\n",
       "",
       0},
  };
  ExpectCommands(cases);

  // The built-in Winsock rule fires on the component, with or without --project.
  for (const bool withProject : {false, true}) {
    SCOPED_TRACE(withProject);
    // The same image is run with -c in jsonl, and the search below wants the Winsock rule's whole
    // match, its component entry included, somewhere in standard output.
    std::vector<std::string> arguments = {"-c", "-f", "jsonl", "client.exe"};
    if (withProject) arguments.insert(arguments.begin(), "--project");
    const RunResult run = RunCommand(arguments);
    EXPECT_NE(
        run.out.find("{\"rule\":\"talk over the network through the Winsock control\",\"namespace\":"
                     "\"communication/socket/winsock-control\",\"attack\":[{\"tactic\":\"Command and Control\","
                     "\"technique\":\"Non-Application Layer Protocol\",\"subtechnique\":\"\",\"id\":\"T1095\"}],"
                     "\"mbc\":[{\"objective\":\"Communication\",\"behavior\":\"Socket Communication\","
                     "\"method\":\"\",\"id\":\"C0001\"}],\"declares\":[],\"pe_imports\":[],\"components\":[{\"file\":"
                     "\"MSWINSCK.OCX\","
                     "\"progid\":\"MSWinsockLib.Winsock\",\"clsid\":\"{248DD896-BB45-11CF-9ABC-0080C7E7B78D}\"}]}"),
        std::string::npos)
        << run.out;
    // The project key appears exactly when --project was given, while the rule's match is required
    // in both runs.
    EXPECT_EQ(run.out.find("\"project\":") != std::string::npos, withProject);
  }

  // The same bytes at every worker count.
  std::string list;
  // Sixty list lines cycle through client.exe, sample.exe and notvb.txt (i % 3 gives 0, 1, 2), so
  // loaded and rejected paths are spread across the workers.
  for (int i = 0; i < 60; ++i) list += std::string(i % 3 == 0 ? "client.exe" : i % 3 == 1 ? "sample.exe" : "notvb.txt") + "\n";
  for (const char* format : {"text", "jsonl", "csv"}) {
    SCOPED_TRACE(format);
    const RunResult one = RunCommand({"--project", "-f", format, "-j", "1", "--paths-from", "-"}, list);
    const RunResult three = RunCommand({"--project", "-f", format, "-j", "3", "--paths-from", "-"}, list);
    // One worker and three must agree byte for byte on both streams. Comparing with == under
    // EXPECT_TRUE keeps a long mismatch from being printed whole.
    EXPECT_TRUE(one.out == three.out) << "the reports differ";
    EXPECT_EQ(one.err, three.err);
  }
}

// Whether text shows headings follows from the command line alone: one PATH
// gives none; two PATHs, -r (even over one file), or a path list (even of one
// line) give one above every loaded file.
TEST_F(RunCliTest, TextHeadingsAreDecidedByTheCommandLine) {
  WriteStandardFiles();
  std::filesystem::create_directory("one");
  WriteImage("one/only.exe", Declaring({{"k", "F"}}));
  // The walk joins names with the system's separator, which text escapes on Windows.
  std::string walked = (std::filesystem::path("one") / "only.exe").string();
  // Doubles the one backslash that the Windows join inserts, since text shows a backslash in a
  // path as two. Elsewhere the path holds no backslash and stays as it is.
  if (walked.find('\\') != std::string::npos) walked.insert(walked.find('\\'), 1, '\\');
  const std::string sample = "==> sample.exe <==\n" + Str(kSampleText);
  const CommandCase cases[] = {
      {"one PATH", {"sample.exe"}, Str(kSampleText), "", 0},
      {"two PATHs", {"sample.exe", "empty.exe"}, sample + "\n==> empty.exe <==\n(no declares)\n", "", 0},
      {"-r over a folder that holds one file", {"-r", "one"}, "==> " + walked + " <==\n" + TextRow("F", "k.dll"), "", 0},
      {"-r over one file", {"-r", "sample.exe"}, sample, "", 0},
      {"a list of one line", {"--paths-from", "-"}, sample, "", 0},
      {"a path that does not load has no section; its line tells",
       {"notvb.txt", "empty.exe"},
       "==> empty.exe <==\n(no declares)\n",
       "notvb.txt: " + Str(kRejectedText) + kNotVbWhy + "\n",
       1},
  };
  // The second argument is standard input for each run, read here only by the --paths-from - case.
  ExpectCommands(cases, "sample.exe\n");
}

// Like a command case, with the bytes fed to standard input added.
struct InputCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;  // standard input
  std::string out;
  std::string err;
  int exitCode;
};

// --stdin-name names the image read from "-" in every format and on standard
// error, as if it were a file of that name.
TEST_F(RunCliTest, TheImageOfStandardInputIsReportedUnderItsStdinName) {
  WriteStandardFiles();
  // Reads a fixture file's bytes back, so "-" is given exactly what the named file holds.
  const auto bytes = [&](const char* name) {
    const std::vector<std::uint8_t> read = Folder().ReadBytes(name);
    return std::string(read.begin(), read.end());
  };
  const InputCase cases[] = {
      {"jsonl",
       {"-f", "jsonl", "--stdin-name", "mail/x.exe", "-"},
       bytes("sample.exe"),
       SampleJson("mail/x.exe"),
       "",
       0},
      {"csv, and the line of an image that did not load",
       {"--stdin-name=mail/x.exe", "-f", "csv", "-"},
       bytes("notvb.txt"),
       kCsvHeader + "mail/x.exe,,,,,rejected,no-mz\r\n",
       "mail/x.exe: " + Str(kRejectedText) + kNotVbWhy + "\n",
       1},
      {"text headings",
       {"-", "empty.exe", "--stdin-name", "mail/x.exe"},
       bytes("sample.exe"),
       "==> mail/x.exe <==\n" + Str(kSampleText) + "\n==> empty.exe <==\n(no declares)\n",
       "",
       0},
  };
  // Standard output, standard error and the exit code must all carry the name given with
  // --stdin-name where "-" stood.
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = RunCommand(c.args, c.input);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitCode, c.exitCode);
  }
}

// -q leaves out the line of each path that did not load; the records, the exit
// status and what is said of the run itself stay.
TEST_F(RunCliTest, QuietLeavesOutOnlyTheLinesOfPaths) {
  WriteStandardFiles();
  // The third case ends with exit 3, not 1: a list that cannot be opened is a failure of the run
  // itself, and its message names the option and the list even under -q.
  const CommandCase cases[] = {
      {"jsonl",
       {"-q", "-f", "jsonl", "sample.exe", "notvb.txt", "missing.exe"},
       SampleJson("sample.exe") + "{\"path\":\"notvb.txt\",\"status\":\"rejected\",\"declares\":[],\"message\":\"" +
           Str(kRejectedText) + "\"" + kNotVbJson + "}\n{\"path\":\"missing.exe\",\"status\":\"error\",\"declares\":[]," +
           "\"message\":\"" + Str(kOpenErrorText) + "\"" + kMissingJson + "}\n",
       "",
       1},
      {"text", {"--quiet", "notvb.txt", "empty.exe"}, "==> empty.exe <==\n(no declares)\n", "", 1},
      {"a list that cannot be opened is still told",
       {"-q", "--paths-from", "nolist.txt"},
       "",
       "brasquellotherin-cli: --paths-from nolist.txt: " +
           std::make_error_code(std::errc::no_such_file_or_directory).message() + "\n",
       3},
  };
  ExpectCommands(cases);
}

// On Windows a file name cannot hold a double quote, so quotes only quote and
// are removed; elsewhere a quote is part of the name, and x"y.exe must never
// be reported with the declares of xy.exe.
TEST_F(RunCliTest, QuotesInAPathAreRemovedOnlyOnWindows) {
  WriteStandardFiles();
  // The JSON spelling of the name sample.exe with double quotes around it, each quote escaped.
  const std::string quotedJson = "\\\"sample.exe\\\"";
#ifdef _WIN32
  // On Windows the quotes are stripped before the file is opened, yet the record reports the path
  // as typed, with its quotes escaped.
  const CommandCase cases[] = {
      {"a quoted path loads the file", {"--format=jsonl", "\"sample.exe\""}, SampleJson(quotedJson), "", 0},
      {"quotes inside a path are removed too", {"--format=jsonl", "sam\"ple.exe"}, SampleJson("sam\\\"ple.exe"), "", 0},
  };
#else
  // Three files whose names differ only by quotes, so a dropped quote would load the wrong file
  // and show its declares.
  WriteText("x\"y.exe", "just a text file, whose name holds a quote");
  WriteImage("xy.exe", fixtures::SampleProgramOptions());
  WriteImage("\"sample.exe\"", Declaring({{"k", "Quoted"}}));
  const CommandCase cases[] = {
      {"a quote is part of the name",
       {"--format=jsonl", "x\"y.exe"},
       "{\"path\":\"x\\\"y.exe\",\"status\":\"rejected\",\"declares\":[],\"message\":\"" + Str(kRejectedText) + "\"" +
           kNotVbJson + "}\n",
       "x\"y.exe: " + Str(kRejectedText) + kNotVbWhy + "\n",
       1},
      {"quotes around a name are part of it as well", {"\"sample.exe\""}, TextRow("Quoted", "k.dll"), "", 0},
      {"a list line is used as given too",
       {"--format=jsonl", "--paths-from", "-", "x\"y.exe"},
       "{\"path\":\"x\\\"y.exe\",\"status\":\"rejected\",\"declares\":[],\"message\":\"" + Str(kRejectedText) + "\"" +
           kNotVbJson +
           "}\n"
           "{\"path\":\"" +
           quotedJson +
           "\",\"status\":\"ok\",\"declares\":[{\"function\":\"Quoted\",\"library\":\"k.dll\"}],\"pe_imports\":[],"
           "\"declhash\":"
           "\"adbd29d94c99bd64129235c27b869ebd\",\"declset\":\"f4d07be6fa40309b44356a510cd236f9\"}\n",
       "x\"y.exe: " + Str(kRejectedText) + kNotVbWhy + "\n",
       1},
  };
#endif
  // Standard input, read only by the list case: one line naming the file whose name holds the
  // quotes.
  ExpectCommands(cases, "\"sample.exe\"\n");
}

struct NamesCase {
  const char* format;
  std::string out;
};

TEST_F(RunCliTest, AnEscapeLateInALongNameIsWritten) {
  // Each escaped character comes after eight plain ones ("LongName", "Library9", "ninechar"). The
  // libraries get ".dll" added after the escaped text, so Library9\x becomes Library9\\x.dll in
  // JSON.
  WriteImage("late.exe", Declaring({{"k", "LongName\"Tail"}, {"Library9\\x", "ninechar\n"}}));
  const RunResult result = RunCommand({"--format", "jsonl", "late.exe"});
  EXPECT_EQ(result.out,
            "{\"path\":\"late.exe\",\"status\":\"ok\",\"declares\":["
            "{\"function\":\"LongName\\\"Tail\",\"library\":\"k.dll\"},"
            "{\"function\":\"ninechar\\n\",\"library\":\"Library9\\\\x.dll\"}],"
            "\"pe_imports\":[],\"declhash\":\"f2c79b1f1116887917ce84e1a1760f2d\",\"declset\":"
            "\"9523d73633e7f5f119bdfcbf20dd12e8\"}\n");
  EXPECT_EQ(result.exitCode, 0);
}

// Paths reach the terminal in text headings and in every message; the
// data formats keep them as they are.
TEST_F(RunCliTest, ControlCharactersInPathsAreEscapedInTextAndMessages) {
  // The path holds a newline, an ESC sequence and a backslash, and no file of that name exists.
  const std::string missing = "gone\n\x1b[2J\\.exe";
  const std::string shown = "gone\\n\\x1b[2J\\\\.exe";
  RunResult result = RunCommand({"--format", "jsonl", missing});
  EXPECT_EQ(result.out, "{\"path\":\"gone\\n\\u001b[2J\\\\.exe\",\"status\":\"error\",\"declares\":[],\"message\":\"" +
                            Str(kOpenErrorText) + "\"" + kMissingJson + "}\n");
  EXPECT_EQ(result.err, shown + ": " + Str(kOpenErrorText) + kMissingWhy + "\n");

  // A list line cannot hold a newline, but any other control character.
  result = RunCommand({"--paths-from", "-"}, "gone\t\x1b[2J\\.exe\n");
  EXPECT_EQ(result.err, "gone\\t\\x1b[2J\\\\.exe: " + Str(kOpenErrorText) + kMissingWhy + "\n");

  // An unknown option is escaped too when the usage error quotes it, with ESC as \x1b and BEL as
  // \x07, and the run exits 2.
  result = RunCommand({"--format\x1b]0;x\x07", "sample.exe"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err, "brasquellotherin-cli: The following argument was not expected: --format\\x1b]0;x\\x07\n" + kUsage);

#ifndef _WIN32
  // Only POSIX names may hold control characters.
  const std::string loaded = "new\nline\x1b[31m.exe";
  WriteImage(loaded, fixtures::SampleProgramOptions());
  WriteImage("c1\xC2\x9B.exe", Declaring({}));
  result = RunCommand({loaded, "c1\xC2\x9B.exe"});
  EXPECT_EQ(result.out,
            "==> new\\nline\\x1b[31m.exe <==\n" + Str(kSampleText) + "\n==> c1\\u009b.exe <==\n(no declares)\n");
  EXPECT_EQ(result.err, "");
  // Csv keeps the raw name and puts the field in quotes, since it holds a newline.
  result = RunCommand({"--format", "csv", loaded});
  const std::string csvStart = kCsvHeader + "\"" + loaded + "\",GetTickCount,kernel32.dll," + Str(kSampleDeclhash) +
                               "," + Str(kSampleDeclset) + ",ok,\r\n";
  EXPECT_EQ(result.out.substr(0, csvStart.size()), csvStart);
#endif
}

// A path that UTF-8 cannot spell is shown with U+FFFD, and jsonl adds its
// bytes (base64), so two such paths stay apart.
TEST_F(RunCliTest, AnUndecodablePathIsReportedAsValidUtf8WithItsBytes) {
#ifdef _WIN32
  const PathText first = L"bad\xD800.exe", second = L"bad\xDC00.exe";  // unpaired surrogates
  const std::string firstBytes = "YgBhAGQAANguAGUAeABlAA==", secondBytes = "YgBhAGQAANwuAGUAeABlAA==";  // UTF-16LE
#else
  const PathText first = "bad\xFF.exe", second = "bad\xFE.exe";  // bytes that are no UTF-8
  const std::string firstBytes = "YmFk/y5leGU=", secondBytes = "YmFk/i5leGU=";
#endif
  // Empty standard input: no argument here is "-".
  FakeInput in("");
  FakeOutput out;
  // RunWith takes PathText arguments, so the raw bytes, or the unpaired UTF-16 units on Windows,
  // reach the run without a conversion that could change them.
  const RunResult result = RunWith({Arg("--format"), Arg("jsonl"), first, second, Arg("ok.exe")}, in, out);
  EXPECT_EQ(result.exitCode, 1);
  // Builds the error record of a missing path. path_bytes is written only for a name that did not
  // decode, so ok.exe's record has none.
  const auto record = [](const std::string& path, const std::string& bytes) {
    return "{\"path\":\"" + path + "\"" + (bytes.empty() ? "" : ",\"path_bytes\":\"" + bytes + "\"") +
           ",\"status\":\"error\",\"declares\":[],\"message\":\"" + Str(kOpenErrorText) + "\"" + kMissingJson + "}\n";
  };
  // Both bad names show the same text with one U+FFFD, and only their path_bytes tell them apart.
  // Standard error holds the replaced text alone.
  EXPECT_EQ(result.out, record("bad\xEF\xBF\xBD.exe", firstBytes) + record("bad\xEF\xBF\xBD.exe", secondBytes) +
                            record("ok.exe", ""));
  EXPECT_EQ(result.err, "bad\xEF\xBF\xBD.exe: " + Str(kOpenErrorText) + kMissingWhy + "\n" + "bad\xEF\xBF\xBD.exe: " +
                            Str(kOpenErrorText) + kMissingWhy + "\n" + "ok.exe: " + Str(kOpenErrorText) + kMissingWhy +
                            "\n");
}

#ifndef _WIN32
// Elsewhere than Windows, bytes 0x80-0xFF of names become text through
// Windows-1252 (Windows uses its own ANSI code page), and a file name may hold
// any byte.

TEST_F(RunCliTest, HighBytesOfNamesBecomeUtf8InEveryFormat) {
  WriteImage("high.exe", Declaring({{"\xE9", "\x80\x81\x8D\x8F\x90\x9D\xE9\xFF"}}));
  // €, the five bytes 1252 leaves unassigned (the C1 controls U+0081 ...), é, ÿ.
  const std::string function = "\xE2\x82\xAC\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D\xC3\xA9\xC3\xBF";
  // Text escapes the C1 controls, so the name is 33 characters wide: the euro sign, five escapes
  // of six characters each, é and ÿ. With 17 spaces the library starts at column 50, as in every
  // text row.
  const std::string visible = "\xE2\x82\xAC\\u0081\\u008d\\u008f\\u0090\\u009d\xC3\xA9\xC3\xBF";
  const NamesCase cases[] = {
      // 33 characters wide, whatever their UTF-8 length.
      {"text", visible + std::string(17, ' ') + "\xC3\xA9.dll\n"},
      {"jsonl", "{\"path\":\"high.exe\",\"status\":\"ok\",\"declares\":[{\"function\":\"" + function +
                    "\",\"library\":\"\xC3\xA9.dll\"}],\"pe_imports\":[],\"declhash\":"
                    "\"db2611a607ff49ae63ddbaa6b52173ed\",\"declset\":\"76a7e0f0059a2388b8b4fa43ee36458b\"}\n"},
      {"csv", kCsvHeader + "high.exe," + function +
                  ",\xC3\xA9.dll,db2611a607ff49ae63ddbaa6b52173ed,76a7e0f0059a2388b8b4fa43ee36458b,ok,\r\n"},
  };
  for (const NamesCase& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(RunCommand({"--format", c.format, "high.exe"}).out, c.out);
  }
}

TEST_F(RunCliTest, ALoadedFileWithAnUndecodableNameIsShownWithReplacementCharacters) {
  // Here a file name, not a declare, holds the high bytes. A path is decoded as UTF-8, so 0xFF and
  // the unfinished lead byte 0xC3 each become one U+FFFD, which the shown name spells in UTF-8.
  WriteImage("bad\xFF\xC3.exe", fixtures::SampleProgramOptions());
  WriteImage("empty.exe", Declaring({}));
  const std::string shown = "bad\xEF\xBF\xBD\xEF\xBF\xBD.exe";
  const NamesCase cases[] = {
      {"text", "==> " + shown + " <==\n" + Str(kSampleText) + "\n==> empty.exe <==\n(no declares)\n"},
      {"csv", kCsvHeader + shown + ",GetTickCount,kernel32.dll," + Str(kSampleDeclhash) + "," + Str(kSampleDeclset) +
                  ",ok,\r\n"},
  };
  for (const NamesCase& c : cases) {
    SCOPED_TRACE(c.format);
    // Only the start of each output is compared, so the csv case needs just the header and the bad
    // name's first row.
    EXPECT_EQ(RunCommand({"--format", c.format, "bad\xFF\xC3.exe", "empty.exe"}).out.substr(0, c.out.size()), c.out);
  }
}
#endif

struct UsageCase {
  std::vector<std::string> args;
  std::string problem;
};

// Each case gives the arguments and the problem line. The program name before it and the usage
// after it are the same for every case, and nothing may reach standard output. The cases cover
// --jobs from 1 to 256, --max-member-size up to 2^64 − 1 with 2^64 refused, and options that need
// or exclude one another.
TEST_F(RunCliTest, UsageErrorsExitWith2AndShowTheUsageAndWhereHelpIs) {
  WriteStandardFiles();
  const UsageCase cases[] = {
      {{}, "no path given"},
      {{"--format", "jsonl"}, "no path given"},
      {{"--bogus", "sample.exe"}, "The following argument was not expected: --bogus"},
      {{"-x", "sample.exe"}, "The following argument was not expected: -x"},
      {{"sample.exe", "--format"}, "--format: 1 required FORMAT missing"},
      {{"--format", "xml", "sample.exe"}, "--format: xml not in {text,jsonl,csv,yara}"},
      {{"--format=", "sample.exe"}, "--format:  not in {text,jsonl,csv,yara}"},
      {{"--format", "csv", "--format", "csv", "sample.exe"}, "--format: At Most 1 required but received 2"},
      {{"--paths-from"}, "--paths-from: 1 required FILE missing"},
      {{"--paths-from=", "sample.exe"}, "--paths-from: needs a file name"},
      {{"--paths-from", "-", "--paths-from", "-"}, "--paths-from: At Most 1 required but received 2"},
      {{"-", "--paths-from", "-"}, "standard input cannot be both an image (-) and the path list (--paths-from -)"},
      {{"-f"}, "--format: 1 required FORMAT missing"},
      {{"-f", "xml", "sample.exe"}, "--format: xml not in {text,jsonl,csv,yara}"},
      {{"-j", "0", "sample.exe"}, "--jobs: takes a whole number from 1 to 256, not '0'"},
      {{"--jobs=257", "sample.exe"}, "--jobs: takes a whole number from 1 to 256, not '257'"},
      {{"--jobs", "two", "sample.exe"}, "--jobs: takes a whole number from 1 to 256, not 'two'"},
      {{"-j", "0x10", "sample.exe"}, "--jobs: takes a whole number from 1 to 256, not '0x10'"},
      {{"-j", "-1", "sample.exe"}, "--jobs: takes a whole number from 1 to 256, not '-1'"},
      {{"-j", "2", "-j", "2", "sample.exe"}, "--jobs: At Most 1 required but received 2"},
      {{"--recursive=no", "sample.exe"}, "recursive was given a disallowed flag override"},
      {{"--quiet=no", "sample.exe"}, "quiet was given a disallowed flag override"},
      {{"-q", "--bogus", "sample.exe"}, "The following argument was not expected: --bogus"},
      {{"--stdin-name", "x.exe", "sample.exe"}, "--stdin-name names the image of the PATH -, but no PATH is -"},
      {{"--stdin-name", "x.exe", "--paths-from", "-"}, "--stdin-name names the image of the PATH -, but no PATH is -"},
      {{"--stdin-name=", "-"}, "--stdin-name: needs a file name"},
      {{"--password"}, "--password: 1 required PW missing"},
      {{"--summary-file=", "sample.exe"}, "--summary-file: needs a file name"},
      {{"--summary=yes", "sample.exe"}, "summary was given a disallowed flag override"},
      {{"--yara-min", "3", "sample.exe"}, "--yara-min loosens the rules of --format yara"},
      {{"-f", "jsonl", "--yara-min", "0.8", "sample.exe"}, "--yara-min loosens the rules of --format yara"},
      {{"-f", "yara", "--yara-min", "0", "sample.exe"},
       "--yara-min: '0' is neither a count from 1 nor a share above 0 and up to 1 (such as 0.8)"},
      {{"-f", "yara", "--yara-min", "1.5", "sample.exe"},
       "--yara-min: '1.5' is neither a count from 1 nor a share above 0 and up to 1 (such as 0.8)"},
      {{"-f", "yara", "--yara-min=", "sample.exe"},
       "--yara-min: '' is neither a count from 1 nor a share above 0 and up to 1 (such as 0.8)"},
      {{"-f", "yara", "--yara-min", "most", "sample.exe"},
       "--yara-min: 'most' is neither a count from 1 nor a share above 0 and up to 1 (such as 0.8)"},
      {{"--max-member-size", "0", "z.zip"},
       "--max-member-size: takes a whole number from 1 to 18446744073709551615, not '0'"},
      {{"--max-member-size", "-1", "z.zip"},
       "--max-member-size: takes a whole number from 1 to 18446744073709551615, not '-1'"},
      {{"--max-member-size", "18446744073709551616", "z.zip"},
       "--max-member-size: takes a whole number from 1 to 18446744073709551615, not '18446744073709551616'"},
      {{"--no-builtin-rules", "sample.exe"},
       "option '--no-builtin-rules' leaves no rules to match: give rule files with --rules PATH"},
      {{"--compile-rules", "out.rules"},
       "--compile-rules compiles the rule files given with --rules PATH (and the built-in rules with "
       "--with-builtin-rules)"},
      {{"--compile-rules=", "--rules", "r.yml"}, "--compile-rules: needs a file name"},
      {{"--compile-rules", "out.rules", "--rules", "r.yml", "sample.exe"},
       "--compile-rules compiles rules and loads no path"},
      {{"--compile-rules", "out.rules", "--with-builtin-rules", "--no-builtin-rules", "--rules", "r.yml"},
       "--with-builtin-rules and --no-builtin-rules contradict each other"},
      {{"--compile-rules", "out.rules", "--rules", "r.yml", "--list-rules"},
       "--compile-rules and --list-rules are two runs"},
      {{"--compile-rules", "out.rules", "--rules", "r.yml", "--check-rules"},
       "--compile-rules and --check-rules are two runs"},
      {{"--with-builtin-rules", "sample.exe"},
       "--with-builtin-rules adds the built-in rules to the file of --compile-rules FILE"},
#ifdef _WIN32
      {{"--archives", "sample.exe"}, "option '--archives' is not in this build (it has no archive library)"},
      {{"sample.exe", "-a"}, "option '--archives' is not in this build (it has no archive library)"},
#endif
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
  // Help wins over everything else on the line, even an unknown option after -h, and exits 0 with
  // nothing on standard error.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h", "--bogus"}, {"sample.exe", "--help"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult help = RunCommand(args);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out, HelpText());
    EXPECT_NE(help.out.find("--paths-from FILE"), std::string::npos);
    EXPECT_EQ(help.err, "");
  }
  const RunResult version = RunCommand({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "brasquellotherin-cli 0.3.0\n");
  EXPECT_EQ(version.err, "");
}

// list is written to list.txt before the run, and input is fed to standard input.
struct ListCase {
  const char* name;
  std::vector<std::string> args;
  std::string list;   // written to list.txt
  std::string input;  // standard input
  std::string out;
  int exitCode;
};

// Operands are loaded before list lines, wherever they stand on the command line: the first case
// names empty.exe last, yet its record comes first.
TEST_F(RunCliTest, PathListsFollowTheOperandsLineByLine) {
  WriteStandardFiles();
  const std::string emptyJson =
      "{\"path\":\"empty.exe\",\"status\":\"ok\",\"declares\":[],\"pe_imports\":[],\"declhash\":null,\"declset\":null}"
      "\n";
  const ListCase cases[] = {
      {"operands first, CR LF and LF lines, empty lines skipped, no final newline",
       {"--format", "jsonl", "--paths-from", "list.txt", "empty.exe"},
       "sample.exe\r\n\r\n\nnotvb.txt\nempty.exe",
       "",
       emptyJson + SampleJson("sample.exe") +
           "{\"path\":\"notvb.txt\",\"status\":\"rejected\",\"declares\":[],\"message\":\"" + Str(kRejectedText) + "\"" +
           kNotVbJson + "}\n" + emptyJson,
       1},
      {"- reads standard input",
       {"--format", "jsonl", "--paths-from", "-"},
       "",
       "empty.exe\nsample.exe\n",
       emptyJson + SampleJson("sample.exe"),
       0},
      // Whether headings are shown is known before the list is read.
      {"one path from a list: a heading, as for any list",
       {"--paths-from=-"},
       "",
       "sample.exe\n",
       "==> sample.exe <==\n" + Str(kSampleText),
       0},
      {"two paths from a list: headings",
       {"--paths-from", "list.txt"},
       "sample.exe\nempty.exe\n",
       "",
       "==> sample.exe <==\n" + Str(kSampleText) + "\n==> empty.exe <==\n(no declares)\n",
       0},
      {"an operand and a list line make two paths",
       {"--paths-from", "-", "empty.exe"},
       "",
       "sample.exe\n",
       "==> empty.exe <==\n(no declares)\n\n==> sample.exe <==\n" + Str(kSampleText),
       0},
      {"an empty list loads nothing and fails nothing", {"--format", "csv", "--paths-from", "list.txt"}, "", "",
       kCsvHeader, 0},
      {"a CR inside a line is part of the path",
       {"--format", "jsonl", "--paths-from", "-"},
       "",
       "sample.exe\r\r\n",
       "{\"path\":\"sample.exe\\r\",\"status\":\"error\",\"declares\":[],\"message\":\"" + Str(kOpenErrorText) + "\"" +
           kMissingJson + "}\n",
       1},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    // list.txt is written anew for every case, so each run sees only its own list.
    WriteText("list.txt", c.list);
    const RunResult result = RunCommand(c.args, c.input);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.exitCode, c.exitCode);
  }
}

// Hands out a path list one line per read and notes what the report held each
// time the run asked for more.
class LineByLineList final : public ByteReader {
 public:
  // Keeps a reference to the report, so the FakeOutput given must outlive this list; the run
  // writes to it while the list is being read.
  LineByLineList(std::vector<std::string> lines, const FakeOutput& report)
      : lines_(std::move(lines)), report_(report) {}

  // One snapshot of the report for each line handed out, in line order.
  std::vector<std::string> reportWhenLineWasRead;

  // The snapshot is taken before the line is copied out, so it shows what the run had written when
  // it asked for that line. Past the last line the result is empty, which ends the list.
  ReadResult Read(std::span<char> buffer) override {
    if (next_ == lines_.size()) return {};
    reportWhenLineWasRead.push_back(report_.Text());
    const std::string line = lines_[next_++] + "\n";
    // A line that does not fit is refused with an error instead of being split, so each read
    // carries exactly one whole line.
    if (line.size() > buffer.size()) return {0, std::make_error_code(std::errc::no_buffer_space)};
    std::copy(line.begin(), line.end(), buffer.begin());
    return {line.size(), {}};
  }

 private:
  std::vector<std::string> lines_;
  const FakeOutput& report_;
  std::size_t next_ = 0;
};

// Counts the process's threads each time the run reads its path list.
class ThreadCountingList final : public ByteReader {
 public:
  explicit ThreadCountingList(std::string text) : text_(std::move(text)) {}

  std::vector<std::size_t> threadsWhenRead;

  // Each thread has one entry under /proc/self/task, so counting the entries counts the process's
  // threads.
  static std::size_t Threads() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
  }

  // Notes the thread count before every read, the final read that finds the end included.
  ReadResult Read(std::span<char> buffer) override {
    threadsWhenRead.push_back(Threads());
    // Copies as much as fits; once all is copied the size is 0, which is the list's end.
    const std::size_t size = std::min(buffer.size(), text_.size() - done_);
    std::copy_n(text_.begin() + static_cast<std::ptrdiff_t>(done_), size, buffer.begin());
    done_ += size;
    return {size, {}};
  }

 private:
  std::string text_;
  std::size_t done_ = 0;
};

// A run with many workers over an empty list starts none of them: the list is
// read to its end before any thread starts. With a path, the workers start.
TEST_F(RunCliTest, AnEmptyListStartsNoWorker) {
#ifndef __linux__
  // The skip returns from the test, so the counting below runs only on Linux.
  GTEST_SKIP() << "threads are counted in Linux's /proc/self/task";
#endif
  WriteStandardFiles();
  const std::size_t before = ThreadCountingList::Threads();
  {
    FakeOutput out;
    ThreadCountingList list("");
    // Eight workers and an empty list: every read, the last one included, must see the thread
    // count from before the run.
    const RunResult result = RunWith(Args({"-j", "8", "--paths-from", "-"}), list, out);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_FALSE(list.threadsWhenRead.empty());
    for (const std::size_t threads : list.threadsWhenRead) EXPECT_EQ(threads, before);
  }
  FakeOutput out;
  ThreadCountingList list("sample.exe\n");
  const RunResult result = RunWith(Args({"-j", "8", "--paths-from", "-"}), list, out);
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_FALSE(list.threadsWhenRead.empty());
  // With a path, the list's end is read after the workers have started, so that last read sees
  // more threads.
  EXPECT_GT(list.threadsWhenRead.back(), before) << "the list's end is read once the workers run";
}

struct PaceCase {
  const char* jobs;
  std::size_t inFlight;  // paths taken from the list but not yet reported, at most
};

// One worker reads the list exactly as far as the run has reported; more
// workers read ahead by a window of a few paths a worker, never more. No line
// is read ahead to learn whether text headings are due: the command line says.
TEST_F(RunCliTest, EachFileIsReportedBeforeTheListIsReadFarAhead) {
  // Thirty small images with the same single declare, so their records differ only by path.
  std::vector<std::string> names;
  for (int i = 0; i < 30; ++i) {
    names.push_back("f" + std::to_string(i) + ".exe");
    WriteImage(names.back(), Declaring({{"k", "F"}}));
  }
  for (const char* format : {"jsonl", "text"}) {
    std::vector<std::string> records;
    for (const std::string& name : names) {
      // The record each file gives. In text a blank line goes before every heading but the first.
      records.push_back(Str(format) == "jsonl"
                            ? "{\"path\":\"" + name +
                                  "\",\"status\":\"ok\",\"declares\":[{\"function\":\"F\",\"library\":\"k.dll\"}],"
                                  "\"pe_imports\":[],\"declhash\":\"09119932190e43ebb52a42ba4beeb103\",\"declset\":"
                                  "\"48830152aa15f91515c4c0b6f6a465a4\"}\n"
                            : (records.empty() ? "" : "\n") + ("==> " + name + " <==\n") + TextRow("F", "k.dll"));
    }
    // One worker may hold only the line it is loading; two workers may hold at most eight paths
    // taken from the list but not yet reported.
    for (const PaceCase& c : {PaceCase{"1", 1}, PaceCase{"2", 8}}) {
      SCOPED_TRACE(Str(format) + " -j " + c.jobs);
      FakeOutput out;
      LineByLineList list(names, out);
      const RunResult result = RunWith(Args({"--format", format, "-j", c.jobs, "--paths-from", "-"}), list, out);
      ASSERT_EQ(result.exitCode, 0);

      // Line k is read only once the files before k + 1 - inFlight are out.
      ASSERT_EQ(list.reportWhenLineWasRead.size(), names.size());
      std::string all;
      for (const std::string& record : records) all += record;
      EXPECT_EQ(result.out, all);
      for (std::size_t k = 0; k < names.size(); ++k) {
        std::string due;
        for (std::size_t i = 0; i + c.inFlight <= k; ++i) due += records[i];
        const std::string& seen = list.reportWhenLineWasRead[k];
        EXPECT_EQ(seen.substr(0, due.size()), due) << "reading line " << k;
        // One worker must also not have written ahead: the report holds exactly the records before
        // line k.
        if (c.inFlight == 1) {
          EXPECT_EQ(seen, due) << "reading line " << k;
        }
      }
    }
  }
}

// Workers finish in any order; the report and the messages come out in input
// order, byte for byte as one worker writes them, in every format. A record
// too large to be held waits for its turn and is written straight through.
TEST_F(RunCliTest, SeveralWorkersWriteExactlyWhatOneWorkerWrites) {
  WriteStandardFiles();
  WriteImage("half.exe", HalfWalked());
  std::vector<fixtures::StoredDeclare> many;
  // 1500 function names of 1000 bytes each make large.exe's record about 1.5 MB.
  for (int i = 0; i < 1500; ++i) many.push_back({"k", std::string(1000, static_cast<char>('A' + i % 26))});
  WriteImage("large.exe", Declaring(many));
  std::string list;
  const char* const kinds[] = {"sample.exe", "notvb.txt", "missing.exe", "empty.exe", "half.exe"};
  for (int i = 0; i < 120; ++i) list += std::string(i % 50 == 10 ? "large.exe" : kinds[(i * 7) % 5]) + "\n";
  // A line five bytes longer than kLongestPathUtf8, then one more good path, so what follows the
  // too-long line is compared as well.
  list += std::string(kLongestPathUtf8 + 5, 'a') + "\nsample.exe\n";
  for (const char* format : {"text", "jsonl", "csv"}) {
    SCOPED_TRACE(format);
    const RunResult one = RunCommand({"-f", format, "--jobs", "1", "--paths-from", "-"}, list);
    EXPECT_EQ(one.exitCode, 1);
    // Three large.exe records of about 1.5 MB each take the report past 2 MiB (2u << 20).
    EXPECT_GT(one.out.size(), 2u << 20) << "the large records are in the report";
    for (const char* jobs : {"2", "3", "8"}) {
      SCOPED_TRACE(jobs);
      // This run spells the option --format= where the one-worker run used -f, so both spellings
      // must give the same report.
      const RunResult several = RunCommand({"--format=" + std::string(format), "-j", jobs, "--paths-from", "-"}, list);
      EXPECT_EQ(several.exitCode, one.exitCode);
      EXPECT_TRUE(several.out == one.out) << "the reports differ";
      EXPECT_EQ(several.err, one.err);
    }
  }
}

// A folder walked with -r gives exactly the records of its files named one by
// one: regular files in the byte order of their names, depth first.
TEST_F(RunCliTest, ARecursiveRunLoadsAFoldersFilesAsIfNamedOneByOne) {
  std::filesystem::create_directories("tree/sub/deeper");
  std::filesystem::create_directory("tree/B");
  WriteImage("tree/a.exe", fixtures::SampleProgramOptions());
  WriteText("tree/notes.txt", "just some text, no MZ header");
  WriteImage("tree/B/x.exe", Declaring({{"k", "F"}}));
  WriteImage("tree/sub/deeper/y.dll", Declaring({{"Kernel32.DLL", "Sleep"}}));
  WriteImage("tree/sub/z.exe", Declaring({}));
  // Byte order puts "B" (0x42) before "a" (0x61), so tree/B/x.exe is loaded first.
  std::vector<std::string> oneByOne = {"tree/B/x.exe", "tree/a.exe"};
#ifndef _WIN32
  // A link to a file is loaded like the file; a link to a folder is not
  // followed, so this one, which would loop, is passed over.
  std::filesystem::create_symlink("a.exe", "tree/link-to-file");
  std::filesystem::create_directory_symlink("..", "tree/sub/link-to-folder");
  // A link that points at nothing is still loaded, and it fails as a record of its own.
  std::filesystem::create_symlink("missing.exe", "tree/sub/broken");
  oneByOne.push_back("tree/link-to-file");
#endif
  // "link-to-file" sorts before "notes.txt" and "sub" after it, so notes.txt lands between them.
  // Inside sub, "broken" precedes "deeper", and the folder link is skipped.
  oneByOne.push_back("tree/notes.txt");
#ifndef _WIN32
  oneByOne.push_back("tree/sub/broken");
#endif
  oneByOne.insert(oneByOne.end(), {"tree/sub/deeper/y.dll", "tree/sub/z.exe"});
  // The walk joins names with the system's own separator.
  for (std::string& path : oneByOne) {
    std::replace(path.begin(), path.end(), '/', static_cast<char>(std::filesystem::path::preferred_separator));
  }

  for (const char* format : {"text", "jsonl", "csv"}) {
    SCOPED_TRACE(format);
    std::vector<std::string> named = {"-f", format};
    named.insert(named.end(), oneByOne.begin(), oneByOne.end());
    // The run that names each file one by one gives the expected output; it exits 1 because
    // notes.txt does not load.
    const RunResult expected = RunCommand(named);
    EXPECT_EQ(expected.exitCode, 1);
    for (const std::vector<std::string>& walked : {std::vector<std::string>{"-r", "-f", format, "tree"},
                                                   {"--format", format, "--recursive", "--paths-from", "-"}}) {
      SCOPED_TRACE(::testing::PrintToString(walked));
      // The second argument is standard input, read only by the --paths-from - variant; the -r
      // walk leaves it alone.
      const RunResult result = RunCommand(walked, "tree\n");
      EXPECT_EQ(result.out, expected.out);
      EXPECT_EQ(result.err, expected.err);
      EXPECT_EQ(result.exitCode, expected.exitCode);
    }
  }

  // Without -r a folder is no file to load.
  const RunResult plain = RunCommand({"tree"});
  EXPECT_EQ(plain.exitCode, 1);
  // The reason code follows the message in parentheses, and starts_with leaves its detail
  // unchecked.
  EXPECT_TRUE(plain.err.starts_with("tree: " + Str(kOpenErrorText) + " (not-a-regular-file")) << plain.err;
}

// --glob chooses among the files of walks and the lines of lists, as if only
// those chosen had been named; operands are always loaded.
TEST_F(RunCliTest, GlobsChooseTheFilesOfWalksAndLists) {
  std::filesystem::create_directories("tree/sub");
  std::filesystem::create_directories("tree/build");
  WriteImage("tree/a.exe", Declaring({{"k", "A"}}));
  WriteText("tree/a.exe.tsv", "notes beside the sample");
  WriteImage("tree/sub/b.exe", Declaring({{"k", "B"}}));
  WriteText("tree/sub/notes.tsv", "more notes");
  WriteImage("tree/build/c.exe", Declaring({{"k", "C"}}));
  WriteImage("tree/sub/d.ocx", Declaring({{"k", "D"}}));
  // Turns a path written with '/' into the system's separator, as the walk writes it.
  const auto native = [](std::string path) {
    std::replace(path.begin(), path.end(), '/', static_cast<char>(std::filesystem::path::preferred_separator));
    return path;
  };
  // "!build/" leaves out a whole folder. List lines are matched as written, so "./tree/a.exe"
  // passes while "tree/build/c.exe" falls to "!tree/build/". A listed folder is matched from its
  // own top, so "*.ocx" chooses sub/d.ocx.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string list;  // standard input
    std::vector<std::string> loaded;
  } cases[] = {
      {"notes left out of a walk", {"-r", "-g", "!*.tsv", "tree"}, "",
       {native("tree/a.exe"), native("tree/build/c.exe"), native("tree/sub/b.exe"), native("tree/sub/d.ocx")}},
      {"only programs, and no folder build", {"-r", "-g", "*.exe", "--glob", "!build/", "tree"}, "",
       {native("tree/a.exe"), native("tree/sub/b.exe")}},
      {"a pattern with '/' from the folder walked", {"-r", "-g", "sub/*", "-g", "!*.tsv", "tree"}, "",
       {native("tree/sub/b.exe"), native("tree/sub/d.ocx")}},
      {"list lines as written", {"--paths-from", "-", "-g", "!*.tsv", "-g", "!tree/build/"},
       "tree/a.exe.tsv\n./tree/a.exe\ntree/build/c.exe\ntree/sub/notes.tsv\n", {"./tree/a.exe"}},
      {"a listed folder walked, chosen from its own top", {"-r", "--paths-from", "-", "-g", "*.ocx"}, "tree\n",
       {native("tree/sub/d.ocx")}},
      // The walk joins the names below the folder given with the system's separator.
      {"operands are loaded whatever the patterns say", {"-r", "-g", "*.exe", "tree/sub/notes.tsv", "tree/sub"}, "",
       {"tree/sub/notes.tsv", "tree/sub" + native("/b.exe")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The expected output comes from a run that names the chosen paths one by one. The run with
    // patterns must match all three of its results.
    std::vector<std::string> named = {"-f", "jsonl"};
    named.insert(named.end(), c.loaded.begin(), c.loaded.end());
    const RunResult expected = RunCommand(named);
    std::vector<std::string> args = {"-f", "jsonl"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult result = RunCommand(args, c.list);
    EXPECT_EQ(result.out, expected.out);
    EXPECT_EQ(result.err, expected.err);
    EXPECT_EQ(result.exitCode, expected.exitCode);
  }

  // Patterns are checked before anything is loaded, and want something to choose from.
  const struct {
    std::vector<std::string> args;
    std::string problem;
  } refused[] = {
      {{"-r", "-g", "a[", "tree"}, "--glob 'a[': a '[' is not closed"},
      {{"-g", "*.exe", "tree/a.exe"},
       "--glob chooses among the files of -r walks and --paths-from lists; there is neither"},
  };
  for (const auto& c : refused) {
    const RunResult result = RunCommand(c.args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("brasquellotherin-cli: " + c.problem + "\n")) << result.err;
  }
}

#ifndef _WIN32
// A folder that cannot be read is a record of its own, with its line, and the
// walk goes on past it; with -q the record alone tells. Permissions keep root
// out of no folder: the runs are made as another user.
TEST_F(RunCliTest, AFolderThatCannotBeReadIsARecordAndTheWalkGoesOn) {
  std::filesystem::create_directories("tree/closed");
  WriteImage("tree/closed/x.exe", Declaring({{"k", "F"}}));
  WriteImage("tree/open.exe", Declaring({{"k", "G"}}));
  // The line expected on standard error for the closed folder, built from its path and the error
  // the walk meets.
  const std::string line = FolderUnreadableLine("tree/closed", std::errc::permission_denied);
  const std::string detail =
      "cannot read the folder: " + std::make_error_code(std::errc::permission_denied).message();
  const std::string csv =
      kCsvHeader +
      "tree/closed,,,,,error,folder-unreadable\r\n"
      "tree/open.exe,G,k.dll,b3592ddce13896a1d7ba8dc6a59660cf,5e21b5b5400d30b5771d2cc2c98aa0e9,ok,\r\n";
  // Each case runs with -j 1 and passes the folder with -r. The closed folder comes first in the
  // records, ahead of open.exe, since "closed" sorts before "open.exe".
  const CommandCase cases[] = {
      {"text: its line; a heading for the file of the walk",
       {"-j", "1", "-r", "tree"},
       "==> tree/open.exe <==\n" + TextRow("G", "k.dll"),
       line,
       1},
      {"jsonl",
       {"-j", "1", "-r", "-f", "jsonl", "tree"},
       "{\"path\":\"tree/closed\",\"status\":\"error\",\"declares\":[],\"message\":\"" + Str(kOpenErrorText) +
           "\",\"reason\":{\"code\":\"folder-unreadable\",\"detail\":\"" + detail +
           "\"}}\n"
           "{\"path\":\"tree/open.exe\",\"status\":\"ok\",\"declares\":[{\"function\":\"G\",\"library\":\"k.dll\"}],"
           "\"pe_imports\":[],\"declhash\":\"b3592ddce13896a1d7ba8dc6a59660cf\",\"declset\":"
           "\"5e21b5b5400d30b5771d2cc2c98aa0e9\"}\n",
       line,
       1},
      {"csv", {"-j", "1", "-r", "-f", "csv", "tree"}, csv, line, 1},
      {"csv, quiet", {"-j", "1", "-q", "-r", "-f", "csv", "tree"}, csv, "", 1},
  };
  // Permissions are taken away only around the runs and given back before any check, so neither a
  // failed check nor the skip leaves a folder that cannot be removed.
  std::filesystem::permissions("tree/closed", std::filesystem::perms::none);
  std::vector<std::optional<RunResult>> results;
  // All runs happen while the folder is closed. A result is empty when there was no other user to
  // run as.
  for (const CommandCase& c : cases) results.push_back(RunAsOtherUser(c.args));
  std::filesystem::permissions("tree/closed", std::filesystem::perms::owner_all);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const CommandCase& c = cases[i];
    SCOPED_TRACE(c.name);
    // The skip can come only after the permissions have been given back.
    if (!results[i]) GTEST_SKIP() << "no user here whom permissions keep out of a folder";
    EXPECT_EQ(results[i]->out, c.out);
    EXPECT_EQ(results[i]->err, c.err);
    EXPECT_EQ(results[i]->exitCode, c.exitCode);
  }
}

// A list line may hold a NUL, which the system would read as the end of a
// shorter path: such a folder is refused, not walked as the folder before it.
TEST_F(RunCliTest, AFolderPathHoldingANulIsRefusedNotCutShort) {
  std::filesystem::create_directories("tree");
  WriteImage("tree/inside.exe", Declaring({{"k", "F"}}));
  // The explicit length of 7 keeps the NUL and the newline in the string; a plain C string would
  // end at the NUL.
  const RunResult result = RunCommand({"-r", "--paths-from", "-"}, std::string("tree\0x\n", 7));
  EXPECT_EQ(result.out, "");
  // The NUL shows as \0 in the message and the error is invalid_argument; nothing under tree is
  // loaded, so standard output stays empty.
  EXPECT_EQ(result.err, FolderUnreadableLine("tree\\0x", std::errc::invalid_argument));
  EXPECT_EQ(result.exitCode, 1);
}
#endif

// "-" loads the bytes of standard input, as the file of those bytes loads
// (the path aside), in every format.
TEST_F(RunCliTest, DashLoadsStandardInputAsTheFileLoads) {
  WriteStandardFiles();
  // A control byte, a high byte and an empty function name, so the comparison also covers escaping
  // and empty fields.
  WriteImage("odd.exe", Declaring({{"KERNEL32", "Get\x01Tick\xE9"}, {"lib.drv", ""}}));
  for (const char* file : {"sample.exe", "empty.exe", "notvb.txt", "odd.exe"}) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    for (const char* format : {"text", "jsonl", "csv"}) {
      const RunResult fromFile = RunCommand({"-f", format, file});
      const RunResult fromInput = RunCommand({"-f", format, "-"}, bytes);
      std::string expectedOut = fromFile.out, expectedErr = fromFile.err;
      for (std::string* text : {&expectedOut, &expectedErr}) {
        // Every occurrence of the file name in the expected streams is replaced by "-". The search
        // starts again from the beginning each time, and this ends because "-" never holds the
        // name.
        for (std::size_t at; (at = text->find(file)) != std::string::npos;) text->replace(at, std::strlen(file), "-");
      }
      EXPECT_EQ(fromInput.out, expectedOut) << file << ' ' << format;
      EXPECT_EQ(fromInput.err, expectedErr) << file << ' ' << format;
      EXPECT_EQ(fromInput.exitCode, fromFile.exitCode) << file << ' ' << format;
    }
  }
}

}  // namespace
}  // namespace brasq::cli::testing
