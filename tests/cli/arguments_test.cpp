// The command line as parsed: every option in each of its spellings lands in
// its field, paths come back exactly as given, and the help lists the options.
// What a usage error prints and returns is tested through RunCli.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <thread>

#include "archives/archive_reader.h"
#include "cli/arguments.h"
#include "platform/path_utf8.h"
#include "platform/worker_threads.h"
#include "tests/cli/run_command.h"

namespace brasq::cli {
namespace {

using testing::Arg;
using testing::Args;

// Every field on one line, so that a failure shows the whole difference.
std::string Fields(const RunOptions& o) {
  std::ostringstream text;
  text << "format=" << static_cast<int>(o.format) << " yara-min=" << o.yaraMinimum.count << "/"
       << o.yaraMinimum.billionths << " paths=[";
  for (const PathText& path : o.paths) text << PathToUtf8(path) << ';';
  text << "] from=" << (o.pathsFrom ? PathToUtf8(*o.pathsFrom) : "(none)") << " stdin=" << o.pathsFromStdin
       << " recursive=" << o.recursive << " jobs=" << o.jobs << " hashes=" << o.scan.digests
       << " archives=" << o.scan.archives.has_value();
  if (o.scan.archives) {
    text << " passwords=[";
    for (const std::string& password : o.scan.archives->passwords) text << password << ';';
    text << "] max=" << o.scan.archives->maxMemberSize;
  }
  text << " summary=" << o.summary
       << " summaryFile=" << (o.summaryFile ? PathToUtf8(*o.summaryFile) : "(none)")
       << " stdin-name=" << PathToUtf8(o.stdinName) << " quiet=" << o.quiet;
  return text.str();
}

struct ParseCase {
  std::vector<std::string> args;
  // Turns the options of a bare run into those expected.
  std::function<void(RunOptions&)> expect;
};

TEST(ParseArgumentsTest, EachOptionInEachSpellingSetsItsField) {
  const auto paths = [](std::vector<std::string> utf8) { return Args(utf8); };
  const ParseCase cases[] = {
      {{"a.exe"}, [&](RunOptions& o) { o.paths = paths({"a.exe"}); }},
      {{"-f", "jsonl", "a.exe"}, [&](RunOptions& o) { o.format = OutputFormat::Jsonl, o.paths = paths({"a.exe"}); }},
      {{"--format", "csv", "a.exe"}, [&](RunOptions& o) { o.format = OutputFormat::Csv, o.paths = paths({"a.exe"}); }},
      {{"--format=jsonl", "a.exe"}, [&](RunOptions& o) { o.format = OutputFormat::Jsonl, o.paths = paths({"a.exe"}); }},
      {{"--format", "text", "a.exe"}, [&](RunOptions& o) { o.paths = paths({"a.exe"}); }},
      // Options may follow the paths, whose order is kept.
      {{"b.exe", "-f", "csv", "a.exe", "-r"},
       [&](RunOptions& o) {
         o.format = OutputFormat::Csv, o.paths = paths({"b.exe", "a.exe"}), o.recursive = true;
       }},
      {{"--", "-x.exe", "--format", "-"},
       [&](RunOptions& o) {
         o.paths = paths({"-x.exe", "--format", "-"});
       }},
      {{"-", "a.exe"},
       [&](RunOptions& o) {
         o.paths = paths({"-", "a.exe"});
       }},
      {{"--stdin-name", "mail/x.exe", "-"},
       [&](RunOptions& o) { o.stdinName = Arg("mail/x.exe"), o.paths = paths({"-"}); }},
      {{"-", "--stdin-name=-"}, [&](RunOptions& o) { o.paths = paths({"-"}); }},
      {{"-q", "a.exe"}, [&](RunOptions& o) { o.quiet = true, o.paths = paths({"a.exe"}); }},
      {{"a.exe", "--quiet"}, [&](RunOptions& o) { o.quiet = true, o.paths = paths({"a.exe"}); }},
      // A path from the root (every path under Wine) is a path, never an
      // option in the Windows style, on every system.
      {{"/x/sample.exe", "/version", "/f", "jsonl"},
       [&](RunOptions& o) {
         o.paths = paths({"/x/sample.exe", "/version", "/f", "jsonl"});
       }},
      {{""}, [&](RunOptions& o) { o.paths = paths({""}); }},
      {{"--paths-from", "-"}, [&](RunOptions& o) { o.pathsFrom = Arg("-"), o.pathsFromStdin = true; }},
      {{"--paths-from=list.txt", "a.exe"},
       [&](RunOptions& o) { o.pathsFrom = Arg("list.txt"), o.paths = paths({"a.exe"}); }},
      {{"--recursive", "-r", "dir"}, [&](RunOptions& o) { o.recursive = true, o.paths = paths({"dir"}); }},
      {{"-j", "3", "a.exe"}, [&](RunOptions& o) { o.jobs = 3, o.paths = paths({"a.exe"}); }},
      {{"--jobs=256", "a.exe"}, [&](RunOptions& o) { o.jobs = 256, o.paths = paths({"a.exe"}); }},
      // Decimal, whatever C's own reading of a leading zero.
      {{"--jobs", "010", "a.exe"}, [&](RunOptions& o) { o.jobs = 10, o.paths = paths({"a.exe"}); }},
#ifndef _WIN32  // the Windows build reads no archives: a usage error there
      {{"-a", "z.zip"}, [&](RunOptions& o) { o.scan.archives.emplace(), o.paths = paths({"z.zip"}); }},
      {{"--archives", "z.zip"}, [&](RunOptions& o) { o.scan.archives.emplace(), o.paths = paths({"z.zip"}); }},
      {{"--password", "b", "z.zip", "--password=a b", "-a", "--password", ""},
       [&](RunOptions& o) {
         o.scan.archives.emplace().passwords = {"b", "a b", ""}, o.paths = paths({"z.zip"});
       }},
      {{"-a", "--password", "infected", "z.zip"},
       [&](RunOptions& o) { o.scan.archives.emplace(), o.paths = paths({"z.zip"}); }},
      {{"--max-member-size", "1", "z.zip", "-a"},
       [&](RunOptions& o) { o.scan.archives.emplace().maxMemberSize = 1, o.paths = paths({"z.zip"}); }},
      {{"-a", "--max-member-size=18446744073709551615", "z.zip"},
       [&](RunOptions& o) {
         o.scan.archives.emplace().maxMemberSize = 18446744073709551615u, o.paths = paths({"z.zip"});
       }},
#endif
      // Without --archives they are read, and left unused.
      {{"--password", "b", "--max-member-size", "1", "z.zip"}, [&](RunOptions& o) { o.paths = paths({"z.zip"}); }},
      {{"--hashes", "a.exe"}, [&](RunOptions& o) { o.scan.digests = true, o.paths = paths({"a.exe"}); }},
      {{"--summary", "a.exe"}, [&](RunOptions& o) { o.summary = true, o.paths = paths({"a.exe"}); }},
      {{"a.exe", "--summary-file", "s.json"},
       [&](RunOptions& o) { o.summaryFile = Arg("s.json"), o.paths = paths({"a.exe"}); }},
      {{"--summary-file=s.json", "--summary", "a.exe"},
       [&](RunOptions& o) { o.summaryFile = Arg("s.json"), o.summary = true, o.paths = paths({"a.exe"}); }},
      {{"-f", "yara", "--yara-min", "3", "a.exe"},
       [&](RunOptions& o) { o.format = OutputFormat::Yara, o.yaraMinimum.count = 3, o.paths = paths({"a.exe"}); }},
      {{"--yara-min=0.75", "-f", "yara", "a.exe"},
       [&](RunOptions& o) {
         o.format = OutputFormat::Yara, o.yaraMinimum.billionths = 750'000'000, o.paths = paths({"a.exe"});
       }},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ParsedArguments parsed = ParseArguments(Args(c.args));
    ASSERT_EQ(parsed.action, Action::Run) << parsed.problem;
    RunOptions expected;
    expected.jobs = DefaultWorkerCount();
    c.expect(expected);
    EXPECT_EQ(Fields(parsed.options), Fields(expected));
  }
}

TEST(ParseArgumentsTest, PathsComeBackExactlyAsTheSystemGaveThem) {
#ifdef _WIN32
  // Unpaired surrogates: no UTF-8 spells them, yet such a file can exist.
  const std::vector<PathText> args = {L"bad\xD800.exe", L"--paths-from", L"list\xDC00.txt", L"\x4E2D\xD83D\xDE00"};
#else
  // Bytes that are no UTF-8, which a POSIX file name may hold.
  const std::vector<PathText> args = {"bad\xFF.exe", "--paths-from", "list\xC3.txt", "\xE4\xB8\xAD\xF0\x9F\x98\x80"};
#endif
  const ParsedArguments parsed = ParseArguments(args);
  ASSERT_EQ(parsed.action, Action::Run) << parsed.problem;
  EXPECT_EQ(parsed.options.paths, (std::vector<PathText>{args[0], args[3]}));
  EXPECT_EQ(parsed.options.pathsFrom, args[2]);
}

TEST(ParseArgumentsTest, HelpAndVersionWinOverEverythingElse) {
  const std::pair<std::vector<std::string>, Action> cases[] = {
      {{"--help"}, Action::Help},          {{"-h", "--bogus"}, Action::Help},
      {{"a.exe", "--help"}, Action::Help}, {{"--version"}, Action::Version},
      {{"--version", "a.exe"}, Action::Version},
  };
  for (const auto& [args, action] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(ParseArguments(Args(args)).action, action);
  }
}

// The help is what the man page is made from: each option in it with its
// value's name, the usage line first.
TEST(HelpTextTest, StartsWithTheUsageAndListsEveryOption) {
  const std::string help = HelpText();
  const std::string kUsageLine = UsageText();
  EXPECT_EQ(help.substr(0, kUsageLine.size() + 1), kUsageLine + "\n");
  for (const char* entry : {"\n  PATH ", "\n  -f, --format FORMAT ", "\n  -j, --jobs N ", "\n  -r, --recursive ",
                            "\n  --paths-from FILE ", "\n  --stdin-name NAME ", "\n  -q, --quiet ", "\n  -h, --help ",
                            "\n  --version ", "\nExit status: "}) {
    EXPECT_NE(help.find(entry), std::string::npos) << entry;
  }
  // The usage line names every option the parser knows, as the help lists
  // them, but the two that end the run at once and those the build has not.
  std::istringstream entries(help);
  int options = 0;
  for (std::string line; std::getline(entries, line);) {
    if (!line.starts_with("  -")) continue;
    const std::size_t start = line.find("--");
    const std::string name = line.substr(start, line.find(' ', start) - start);
    if (name == "--help" || name == "--version") continue;
    if (!archives::ReadsArchives() && (name == "--archives" || name == "--password" || name == "--max-member-size")) {
      continue;
    }
    ++options;
    const std::size_t at = kUsageLine.find(name);
    const bool whole =
        at != std::string::npos && (kUsageLine[at + name.size()] == ' ' || kUsageLine[at + name.size()] == ']');
    EXPECT_TRUE(whole) << name << " is not in the usage line";
  }
  EXPECT_GE(options, 9);
  // Every line but the usage fits a terminal of 80 columns.
  std::istringstream lines(help.substr(kUsageLine.size() + 1));
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 80u) << line;
  }
}

// The usage line is made from the option table: each option as the table
// names it, its value, "..." for one given again; only what this build has.
TEST(HelpTextTest, TheUsageLineNamesTheOptionsOfThisBuild) {
#ifdef _WIN32
  EXPECT_EQ(UsageText(),
            "Usage: brasquellotherin-cli [-f|--format text|jsonl|csv|yara] [--yara-min N|SHARE] [--hashes] [--project] [-j|--jobs N] "
            "[-r|--recursive] [--paths-from FILE|-] [-g|--glob GLOB]... [-c|--capabilities] [--list-rules] "
            "[--rules PATH]... [--no-builtin-rules] [--strict-rules] [--check-rules] [--compile-rules FILE] "
            "[--with-builtin-rules] "
            "[--summary] [--summary-file FILE] [--stdin-name NAME] [-q|--quiet] [--] PATH...");
  // The help still lists them, each saying it is not in this build.
  const std::string help = HelpText();
  std::size_t marked = 0;
  for (std::size_t at = help.find("(not in this build)"); at != std::string::npos; at = help.find("(not", at + 1)) {
    ++marked;
  }
  EXPECT_EQ(marked, 3u);
#else
  EXPECT_EQ(UsageText(),
            "Usage: brasquellotherin-cli [-f|--format text|jsonl|csv|yara] [--yara-min N|SHARE] [--hashes] [--project] "
            "[-j|--jobs N] "
            "[-r|--recursive] "
            "[--paths-from FILE|-] [-g|--glob GLOB]... [-a|--archives] [--password PW]... [--max-member-size BYTES] "
            "[-c|--capabilities] [--list-rules] [--rules PATH]... [--no-builtin-rules] [--strict-rules] [--check-rules] "
            "[--compile-rules FILE] [--with-builtin-rules] [--summary] [--summary-file FILE] [--stdin-name NAME] "
            "[-q|--quiet] [--] PATH...");
#endif
}

}  // namespace
}  // namespace brasq::cli
