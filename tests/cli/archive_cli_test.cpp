// --archives driven in-process: each member reported as its own file is, under
// ARCHIVE!MEMBER, in archive order and input order whatever the number of
// workers, in every format, with the exit status of its members.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "tests/cli/run_command.h"
#include "tests/fixtures/archive_fixtures.h"

namespace brasq::cli::testing {
namespace {

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// How a member's jsonl record starts: its path, the bytes of that path where
// given (base64), then the archive's path and the member's names apart.
// Names are written as JSON has them.
std::string MemberJson(const std::string& archive, const std::vector<std::string>& names,
                       const std::string& pathBytes = "") {
  std::string path = archive;
  std::string list;
  for (const std::string& name : names) {
    path += "!" + name;
    list += (list.empty() ? "\"" : ",\"") + name + "\"";
  }
  return "{\"path\":\"" + path + "\"" + (pathBytes.empty() ? "" : ",\"path_bytes\":\"" + pathBytes + "\"") +
         ",\"archive\":\"" + archive + "\",\"member\":[" + list + "],";
}

// Runs in its fixture folder, so records show short relative paths.
class ArchiveCliTest : public WorkDirTest {
 protected:
  void Make(const std::vector<std::string>& archives) { ASSERT_TRUE(fixtures::MakeArchives(Folder(), archives)); }
};

// A zip as samples are shared, with the password "infected": its members'
// records are the records of the files it was made from, under its name.
TEST_F(ArchiveCliTest, EachMemberIsReportedAsItsFileIs) {
  Make({"samples.zip"});
  for (const char* format : {"jsonl", "csv", "text"}) {
    SCOPED_TRACE(format);
    const RunResult files = RunCommand({"-a", "-f", format, "sample.exe", "other.exe", "notes.txt"});
    const RunResult members = RunCommand({"--archives", "--format", format, "samples.zip"});
    std::string out = files.out;
    std::string err = files.err;
    for (const char* name : {"sample.exe", "other.exe", "notes.txt"}) {
      // The jsonl record of a member also holds the archive and the member apart.
      out = Str(format) == "jsonl" ? ReplaceAll(out, "{\"path\":\"" + Str(name) + "\",", MemberJson("samples.zip", {name}))
                                   : ReplaceAll(out, name, "samples.zip!" + Str(name));
      err = ReplaceAll(err, name, "samples.zip!" + Str(name));
    }
    EXPECT_EQ(members.out, out);
    EXPECT_EQ(members.err, err);
    EXPECT_EQ(members.exitCode, 1);  // notes.txt is no image
    EXPECT_NE(members.out.find("GetTickCount"), std::string::npos);
  }
}

TEST_F(ArchiveCliTest, MembersAreReportedInEachFormat) {
  Make({"samples.zip", "deep4.zip", "secret.zip", "small-bomb.zip", "names.zip", "latin1-name.tar"});
  const std::string sampleJson = "\"status\":\"ok\",\"declares\":" + Str(kSampleImportsJson) +
                                 ",\"pe_imports\":[],\"declhash\":\"" + Str(kSampleDeclhash) + "\",\"declset\":\"" +
                                 Str(kSampleDeclset) + "\"}\n";
  const std::string tooLarge =
      "member-too-large: the member holds more than 1048576 bytes, the most held in memory";
  const CommandCase cases[] = {
      {"a nested member, then a file: each under a heading",
       {"-a", "deep4.zip", "sample.exe"},
       "==> deep4.zip!d2.tar!d3.7z!d4.zip!sample.exe <==\n" + Str(kSampleText) + "\n==> sample.exe <==\n" +
           Str(kSampleText),
       "",
       0},
      {"without --archives an archive is a file like any other",
       {"samples.zip"},
       "",
       "samples.zip: " + Str(kRejectedText) + " (no-mz: no MZ signature at offset 0 (found 50 4B))\n",
       1},
      {"a password given opens the member",
       {"-a", "--password", "s3cret", "-f", "csv", "secret.zip"},
       "path,function,library,declhash,declset,status,reason\r\n"
       "secret.zip!sample.exe,GetTickCount,kernel32.dll,47f870843fc77a15b32a0bdd843b6342,"
       "459e1aea47febf0bf0990a4e678f7ac1,ok,\r\n"
       "secret.zip!sample.exe,MessageBoxA,user32.dll,47f870843fc77a15b32a0bdd843b6342,459e1aea47febf0bf0990a4e678f7ac1,"
       "ok,\r\n"
       "secret.zip!sample.exe,Sleep,kernel32.dll,47f870843fc77a15b32a0bdd843b6342,459e1aea47febf0bf0990a4e678f7ac1,ok,"
       "\r\n"
       "secret.zip!sample.exe,RegOpenKeyExA,advapi32.dll,47f870843fc77a15b32a0bdd843b6342,"
       "459e1aea47febf0bf0990a4e678f7ac1,ok,\r\n"
       "secret.zip!sample.exe,ShellExecuteA,shell32.dll,47f870843fc77a15b32a0bdd843b6342,"
       "459e1aea47febf0bf0990a4e678f7ac1,ok,\r\n",
       "",
       0},
      {"a member larger than --max-member-size is an error record, and the zip goes on",
       {"-a", "--max-member-size", "1048576", "-f", "jsonl", "small-bomb.zip"},
       MemberJson("small-bomb.zip", {"zeros.bin"}) + "\"status\":\"error\",\"declares\":[],\"message\":\"" +
           Str(kOpenErrorText) +
           "\",\"reason\":{\"code\":\"member-too-large\",\"detail\":\"the member holds more than 1048576 bytes, "
           "the most held in memory\"}}\n" +
           MemberJson("small-bomb.zip", {"sample.exe"}) + sampleJson,
       "small-bomb.zip!zeros.bin: " + Str(kOpenErrorText) + " (" + tooLarge + ")\n",
       1},
      {"names are shown, escaped as every path is",
       {"-a", "-f", "text", "names.zip"},
       "==> names.zip!../up.exe <==\n" + Str(kSampleText) + "\n==> names.zip!/abs.exe <==\n" + Str(kSampleText) +
           "\n==> names.zip!a!b.exe <==\n" + Str(kSampleText) + "\n==> names.zip!ctl\\x1b[2J\\n.exe <==\n" +
           Str(kSampleText) + "\n==> names.zip!caf\xc3\xa9.exe <==\n" + Str(kSampleText),
       "",
       0},
      {"names in jsonl keep JSON's escapes; a name holding ! is one name of the member",
       {"-a", "-f", "jsonl", "names.zip"},
       MemberJson("names.zip", {"../up.exe"}) + sampleJson + MemberJson("names.zip", {"/abs.exe"}) + sampleJson +
           MemberJson("names.zip", {"a!b.exe"}) + sampleJson + MemberJson("names.zip", {"ctl\\u001b[2J\\n.exe"}) +
           sampleJson + MemberJson("names.zip", {"caf\xc3\xa9.exe"}) + sampleJson,
       "",
       0},
      {"a nested member's names, outermost first",
       {"-a", "-f", "jsonl", "deep4.zip"},
       MemberJson("deep4.zip", {"d2.tar", "d3.7z", "d4.zip", "sample.exe"}) + sampleJson,
       "",
       0},
      {"a name that is not UTF-8 has its bytes beside it, archive and member",
       {"-a", "-f", "jsonl", "latin1-name.tar"},
       // base64 of "latin1-name.tar!caf\xe9.exe"
       MemberJson("latin1-name.tar", {"caf\xef\xbf\xbd.exe"}, "bGF0aW4xLW5hbWUudGFyIWNhZukuZXhl") + sampleJson,
       "",
       0},
  };
  ExpectCommands(cases);
}

// Hostile and damaged archives: every path and every member the archive lists
// gives a record, and the record says why it did not load.
TEST_F(ArchiveCliTest, WhatDoesNotLoadAlwaysHasARecordSayingWhy) {
  Make({"zeros.bin", "zero-member.zip", "cut.tar.gz", "overlap.zip", "altered-names.zip"});
  const std::string sampleJson = "\"status\":\"ok\",\"declares\":" + Str(kSampleImportsJson) +
                                 ",\"pe_imports\":[],\"declhash\":\"" + Str(kSampleDeclhash) + "\",\"declset\":\"" +
                                 Str(kSampleDeclset) + "\"}\n";
  const std::string zerosWhy = " (no-mz: no MZ signature at offset 0 (found 00 00))\n";
  const std::string cutWhy = "archive-damaged: the archive cannot be read: the archive is cut short";
  const std::string tooLarge =
      ": " + Str(kOpenErrorText) +
      " (member-too-large: the member holds more than 1048576 bytes, the most held in memory)\n";
  const CommandCase cases[] = {
      {"a file of zeros, which the archive library takes for an empty tar, is loaded as a file",
       {"-a", "-f", "jsonl", "zeros.bin"},
       "{\"path\":\"zeros.bin\",\"status\":\"rejected\",\"declares\":[],\"message\":\"" + Str(kRejectedText) +
           "\",\"reason\":{\"code\":\"no-mz\",\"detail\":\"no MZ signature at offset 0 (found 00 00)\"}}\n",
       "zeros.bin: " + Str(kRejectedText) + zerosWhy,
       1},
      {"and so is such a member",
       {"-a", "-f", "text", "zero-member.zip"},
       "==> zero-member.zip!sample.exe <==\n" + Str(kSampleText),
       "zero-member.zip!zeros.bin: " + Str(kRejectedText) + zerosWhy,
       1},
      {"a small tar.gz one byte short is a damaged archive, not a file of another kind",
       {"-a", "-f", "jsonl", "cut.tar.gz"},
       "{\"path\":\"cut.tar.gz\",\"status\":\"error\",\"declares\":[],\"message\":\"" + Str(kOpenErrorText) +
           "\",\"reason\":{\"code\":\"archive-damaged\",\"detail\":\"the archive cannot be read: the archive is cut "
           "short\"}}\n",
       "cut.tar.gz: " + Str(kOpenErrorText) + " (" + cutWhy + ")\n",
       1},
      {"members that share their data stop where the archive has decompressed 4 times the member limit",
       {"-a", "--max-member-size", "1048576", "-f", "text", "overlap.zip"},
       "",
       "overlap.zip!dir/m00" + tooLarge + "overlap.zip!dir/m01" + tooLarge + "overlap.zip!dir/m02" + tooLarge +
           "overlap.zip!dir/m03: " + Str(kOpenErrorText) +
           " (archive-budget: more than 4194304 bytes were decompressed from the archive, the most for one archive (4 "
           "times the member limit); this member and the rest of the archive are not read)\n",
       1},
      {"a name the archive library altered has its stored bytes beside it",
       {"-a", "-f", "jsonl", "altered-names.zip"},
       // base64 of "altered-names.zip!a\\b.exe" and "altered-names.zip!evil.exe\0.txt"
       MemberJson("altered-names.zip", {"a/b.exe"}, "YWx0ZXJlZC1uYW1lcy56aXAhYVxiLmV4ZQ==") + sampleJson +
           MemberJson("altered-names.zip", {"evil.exe"}, "YWx0ZXJlZC1uYW1lcy56aXAhZXZpbC5leGUALnR4dA==") + sampleJson +
           MemberJson("altered-names.zip", {"c/d.exe"}) + sampleJson,
       "",
       0},
  };
  ExpectCommands(cases);
}

// The summary tells members from files, and groups a member with a file
// that declares the same.
TEST_F(ArchiveCliTest, TheSummaryCountsMembersApartFromFiles) {
  Make({"deep4.zip", "samples.zip"});
  const RunResult result = RunCommand({"-a", "-f", "jsonl", "--summary", "deep4.zip", "samples.zip", "sample.exe",
                                       "missing.exe"});
  const std::string summary = result.err.substr(result.err.find("Summary: "));
  EXPECT_TRUE(summary.starts_with("Summary: 6 records (2 files, 4 archive members of 2 archives)\n"
                                  "Status: 4 ok, 1 rejected, 1 error\n"))
      << summary;
  EXPECT_NE(summary.find("       3  " + Str(kSampleDeclset) + "  deep4.zip!d2.tar!d3.7z!d4.zip!sample.exe\n" +
                         std::string(44, ' ') + "samples.zip!sample.exe\n" + std::string(44, ' ') + "sample.exe\n"),
            std::string::npos)
      << summary;
}

// Standard input holding an archive is read as one, from memory, its members
// under "-" or the name --stdin-name gives it.
TEST_F(ArchiveCliTest, StandardInputMayHoldAnArchive) {
  Make({"deep4.zip"});
  const std::vector<std::uint8_t> archive = Folder().ReadBytes("deep4.zip");
  const std::string input(archive.begin(), archive.end());
  const std::string rest = "\"status\":\"ok\",\"declares\":" + Str(kSampleImportsJson) +
                           ",\"pe_imports\":[],\"declhash\":\"" + Str(kSampleDeclhash) + "\",\"declset\":\"" +
                           Str(kSampleDeclset) + "\"}\n";
  const std::vector<std::string> names = {"d2.tar", "d3.7z", "d4.zip", "sample.exe"};
  RunResult result = RunCommand({"-a", "-f", "jsonl", "-"}, input);
  EXPECT_EQ(result.out, MemberJson("-", names) + rest);
  EXPECT_EQ(result.exitCode, 0);
  result = RunCommand({"-a", "-f", "jsonl", "--stdin-name", "mail/deep4.zip", "-"}, input);
  EXPECT_EQ(result.out, MemberJson("mail/deep4.zip", names) + rest);
  EXPECT_EQ(result.exitCode, 0);
}

// An archive of 4,000 members gives records of more than a mebibyte, which
// its loader writes itself once its turn comes, each member's message and
// heading just before its record, as when the records are held. Named in a
// list, so that the run does not know it is the only path and loads on workers.
TEST_F(ArchiveCliTest, ThousandsOfMembersAreWrittenInOrderWithTheirMessages) {
  Make({"many.zip"});
  WriteText("list.txt", "many.zip\n");
  const std::string sampleCsv = RunCommand({"-f", "csv", "sample.exe"}).out;
  const std::string csvRows = sampleCsv.substr(sampleCsv.find("\r\n") + 2);
  std::string jsonl, text, csv = "path,function,library,declhash,declset,status,reason\r\n", err;
  for (int i = 0; i < 4000; ++i) {
    char member[16];
    std::snprintf(member, sizeof member, "m%04d.%s", i, i % 3 ? "exe" : "txt");
    const std::string name = "many.zip!" + Str(member);
    if (i % 3 == 0) {
      jsonl += MemberJson("many.zip", {member}) + "\"status\":\"rejected\",\"declares\":[],\"message\":\"" +
               Str(kRejectedText) + "\"" + kNotVbJson + "}\n";
      csv += name + ",,,,,rejected,no-mz\r\n";
      err += name + ": " + Str(kRejectedText) + kNotVbWhy + "\n";
      continue;
    }
    jsonl += MemberJson("many.zip", {member}) + "\"status\":\"ok\",\"declares\":" + Str(kSampleImportsJson) +
             ",\"pe_imports\":[],\"declhash\":\"" + Str(kSampleDeclhash) + "\",\"declset\":\"" + Str(kSampleDeclset) +
             "\"}\n";
    text += (text.empty() ? "" : "\n") + ("==> " + name + " <==\n") + Str(kSampleText);
    csv += ReplaceAll(csvRows, "sample.exe", name);
  }
  ASSERT_GT(jsonl.size(), std::size_t{1} << 20);
  const CommandCase cases[] = {
      {"jsonl", {"-a", "-j", "2", "-f", "jsonl", "--paths-from", "list.txt"}, jsonl, err, 1},
      {"text", {"-a", "-j", "2", "-f", "text", "--paths-from", "list.txt"}, text, err, 1},
      {"csv", {"-a", "-j", "2", "-f", "csv", "--paths-from", "list.txt"}, csv, err, 1},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult result = RunCommand(c.args);
    EXPECT_TRUE(result.out == c.out) << "the output differs";
    EXPECT_TRUE(result.err == c.err) << "the messages differ";
    EXPECT_EQ(result.exitCode, c.exitCode);
  }
}

// The run's own thread loads too. Here it takes the large image first, by
// whose end a worker is long awake; the worker takes the first archive and the
// run's thread the second, whose records outgrow a job while the first is not
// yet written: it writes the first, then its own.
TEST_F(ArchiveCliTest, TheRunsOwnThreadWritesThePathsBeforeItsOwnFirst) {
  Make({"many.zip"});
  std::vector<fixtures::StoredDeclare> many;
  for (int i = 0; i < 20'000; ++i) many.push_back({"kernel32", "Declared" + std::to_string(i)});
  WriteImage("large.exe", Declaring(many));
  std::filesystem::copy_file("many.zip", "many-again.zip");
  const std::vector<std::string> paths = {"-a", "-f", "jsonl", "large.exe", "many.zip", "many-again.zip"};
  std::vector<std::string> twoLoaders = paths;
  twoLoaders.insert(twoLoaders.begin(), {"-j", "2"});
  std::vector<std::string> oneLoader = paths;
  oneLoader.insert(oneLoader.begin(), {"-j", "1"});
  const RunResult one = RunCommand(oneLoader);
  const RunResult two = RunCommand(twoLoaders);
  EXPECT_TRUE(two.out == one.out) << "the output differs";
  EXPECT_EQ(two.err, one.err);
  EXPECT_NE(one.out.find("many-again.zip!m3998.exe"), std::string::npos);
}

// Members of archives and files, in input order: several workers write
// exactly what one writes.
TEST_F(ArchiveCliTest, SeveralWorkersWriteMembersExactlyAsOneWorker) {
  Make({"many.zip", "samples.zip", "deep5.zip", "cut.zip"});
  const std::vector<std::string> paths = {"many.zip", "sample.exe", "deep5.zip", "samples.zip", "cut.zip",
                                          "notes.txt"};
  for (const char* format : {"jsonl", "text", "csv"}) {
    SCOPED_TRACE(format);
    std::vector<std::string> args = {"-a", "-f", format, "-j", "1"};
    args.insert(args.end(), paths.begin(), paths.end());
    const RunResult one = RunCommand(args);
    args[4] = "4";
    const RunResult four = RunCommand(args);
    EXPECT_TRUE(four.out == one.out) << "the output differs";
    EXPECT_EQ(four.err, one.err);
    EXPECT_EQ(four.exitCode, 1);
    EXPECT_EQ(one.exitCode, 1);
    EXPECT_NE(one.err.find("many.zip!m3999.txt: "), std::string::npos);
    EXPECT_NE(one.err.find("cut.zip!noise.bin: "), std::string::npos);
  }
}

}  // namespace
}  // namespace brasq::cli::testing
