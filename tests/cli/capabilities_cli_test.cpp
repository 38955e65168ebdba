// --capabilities in every format: the rules that fire on an image's declares,
// the declares that made each true, and rule files of one's own, whose faults
// end the run before anything is loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "capabilities/compiled_rules.h"
#include "capabilities/rule_set.h"
#include "tests/cli/run_command.h"
#ifndef _WIN32
#include "tests/cli/as_other_user.h"
#endif

namespace brasq::cli::testing {
namespace {

// Runs the command line through RunCommand to test how rules about an image's declares are chosen,
// shown and checked: --capabilities in text, jsonl and csv, rule files of one's own given by
// --rules, --list-rules, --check-rules and --compile-rules. Before each test the fixture writes
// hollow.exe, an image declaring six functions, and notvb.txt, a file that is not an image. Each
// test then compares exit status, standard output and standard error with exact text or
// substrings. The Windows build reads no YAML rule file, so the cases that write one are skipped
// there or expect a usage error instead. Rule folders that cannot be listed are tested through
// RunAsOtherUser, since root reads every folder.
class CapabilitiesCliTest : public WorkDirTest {
 protected:
  // The base SetUp runs first. Every test can then rely on hollow.exe and notvb.txt being present
  // under these names.
  void SetUp() override {
    WorkDirTest::SetUp();
    // A process hollowing, a declare no rule names between its steps, in table order.
    WriteImage("hollow.exe", Declaring({{"kernel32", "CreateProcessA"},
                                        {"user32", "MessageBoxA"},
                                        {"ntdll", "NtUnmapViewOfSection"},
                                        {"kernel32", "WriteProcessMemory"},
                                        {"kernel32", "SetThreadContext"},
                                        {"kernel32", "ResumeThread"}}));
    // Not an image: the csv test below expects its one record to be rejected with the reason
    // no-mz.
    WriteText("notvb.txt", "just some text");
  }
};

// The jsonl text of the built-in hollowing rule as a record carries it: its ATT&CK and MBC ids,
// then the five declares that made it true, in hollow.exe's table order and without MessageBoxA.
// The tests find it by substring, so any change to the rule's wording or key order breaks them.
constexpr const char* kHollowing =
    "{\"rule\":\"hollow out a new process\",\"namespace\":\"host-interaction/process/inject\",\"attack\":["
    "{\"tactic\":\"Defense Evasion\",\"technique\":\"Process Injection\",\"subtechnique\":\"Process Hollowing\","
    "\"id\":\"T1055.012\"}],\"mbc\":[{\"objective\":\"Defense Evasion\",\"behavior\":\"Process Injection\","
    "\"method\":\"Process Hollowing\",\"id\":\"E1055.012\"}],\"declares\":["
    "{\"function\":\"CreateProcessA\",\"library\":\"kernel32.dll\"},"
    "{\"function\":\"NtUnmapViewOfSection\",\"library\":\"ntdll.dll\"},"
    "{\"function\":\"WriteProcessMemory\",\"library\":\"kernel32.dll\"},"
    "{\"function\":\"SetThreadContext\",\"library\":\"kernel32.dll\"},"
    "{\"function\":\"ResumeThread\",\"library\":\"kernel32.dll\"}],\"pe_imports\":[],\"components\":[]}";

// Exit status 1 is expected with notvb.txt among the paths. The runs below with hollow.exe alone
// expect 0.
TEST_F(CapabilitiesCliTest, JsonlNamesEachRuleWithItsDeclaresAfterTheHash) {
  const RunResult run = RunCommand({"-c", "-f", "jsonl", "hollow.exe", "notvb.txt"});
  EXPECT_EQ(run.exitCode, 1);
  std::istringstream lines(run.out);
  std::string hollow;
  std::string notvb;
  std::getline(lines, hollow);
  std::getline(lines, notvb);
  // The declhash is checked before the capabilities. The hollowing rule must be the first entry of
  // the array.
  EXPECT_NE(hollow.find("\"declhash\":\""), std::string::npos);
  EXPECT_NE(hollow.find(",\"capabilities\":[" + std::string(kHollowing)), std::string::npos) << hollow;
  // A file that did not load has none, and says so.
  EXPECT_TRUE(notvb.ends_with(",\"capabilities\":[]}")) << notvb;
  // Without the option the record is as it always was.
  EXPECT_EQ(RunCommand({"-f", "jsonl", "hollow.exe"}).out.find("capabilities"), std::string::npos);
}

TEST_F(CapabilitiesCliTest, TextAndCsvShowTheRulesByLineAndByRow) {
  const RunResult text = RunCommand({"--capabilities", "hollow.exe"});
  EXPECT_NE(
      text.out.find("capability: hollow out a new process (host-interaction/process/inject) [T1055.012, E1055.012]\n"),
      std::string::npos)
      << text.out;
  // In text output the declare lines come before the capability lines. The last declare,
  // ResumeThread, must be found before the first "capability: ".
  EXPECT_LT(text.out.find("ResumeThread"), text.out.find("capability: "));

  const RunResult csv = RunCommand({"-c", "-f", "csv", "hollow.exe"});
  std::istringstream rows(csv.out);
  std::string header;
  std::getline(rows, header);
  // getline splits on \n only, so each CSV row keeps its \r. The capabilities column is the last
  // one.
  EXPECT_EQ(header, "path,function,library,declhash,declset,status,reason,capabilities\r");
  std::string row;
  std::getline(rows, row);
  EXPECT_NE(row.find("hollow out a new process"), std::string::npos) << row;
  std::getline(rows, row);  // MessageBoxA takes part in no rule
  // The row ends with status ok, then an empty reason and an empty capabilities column.
  EXPECT_TRUE(row.ends_with(",ok,,\r")) << row;
  // A path without rows has its one record, with no rule either.
  EXPECT_EQ(RunCommand({"-c", "-f", "csv", "notvb.txt"}).out,
            "path,function,library,declhash,declset,status,reason,capabilities\r\nnotvb.txt,,,,,rejected,no-mz,\r\n");
}

TEST_F(CapabilitiesCliTest, RuleFilesOfOnesOwnAddToOrReplaceTheBuiltInOnes) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows build reads no YAML rule file (its compiled ones are tested below)";
#else
  // One feature, api user32.MessageBox. The runs below expect it to fire on the image's
  // MessageBoxA declare.
  WriteText("mine.yml",
            "rule:\n  meta:\n    name: show a message box\n    namespace: ui\n    att&ck: []\n"
            "    mbc:\n      - Operating System::Console [C0033]\n"
            "  features:\n    - api: user32.MessageBox\n");
  // With --rules alone the own rule is read beside the built-in ones, so both fire. With
  // --no-builtin-rules only the own rule is left.
  const RunResult both = RunCommand({"-f", "jsonl", "--rules", "mine.yml", "hollow.exe"});
  EXPECT_EQ(both.exitCode, 0);
  EXPECT_NE(both.out.find("\"rule\":\"show a message box\""), std::string::npos);
  EXPECT_NE(both.out.find("\"rule\":\"hollow out a new process\""), std::string::npos);
  const RunResult mine = RunCommand({"-f", "jsonl", "--rules", "mine.yml", "--no-builtin-rules", "hollow.exe"});
  EXPECT_NE(mine.out.find("\"rule\":\"show a message box\""), std::string::npos);
  EXPECT_EQ(mine.out.find("hollow out"), std::string::npos);
#endif
}

// --list-rules writes the rule set instead of loading: each rule with its ids,
// file and description, sorted as capabilities are; faults and wrong
// combinations end it as they end a run.
TEST_F(CapabilitiesCliTest, ListRulesWritesEachRuleWithItsIdsFileAndDescription) {
  // --list-rules needs no path and exits 0.
  const RunResult text = RunCommand({"--list-rules"});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  EXPECT_NE(text.out.find("hollow out a new process (host-interaction/process/inject) [T1055.012, E1055.012]\n"
                          "  file: rules/hollow-a-process.yml\n  description: Starts a process, "),
            std::string::npos)
      << text.out;
  // One heading line a rule, in namespace order.
  std::istringstream lines(text.out);
  // Gathers each heading line's namespace, the text between " (" and ") [". The file and
  // description lines are indented by two spaces and are passed over. For example, "hollow out a
  // new process (host-interaction/process/inject) [T1055.012, E1055.012]" gives
  // "host-interaction/process/inject".
  std::vector<std::string> spaces;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("  ")) continue;
    const std::size_t open = line.find(" (");
    spaces.push_back(line.substr(open + 2, line.find(") [") - open - 2));
  }
  // As many headings as built-in rules: each rule is listed once.
  EXPECT_EQ(spaces.size(), capabilities::BuiltinRuleSet().Rules().size());
  EXPECT_TRUE(std::ranges::is_sorted(spaces));

  const RunResult jsonl = RunCommand({"--list-rules", "-f", "jsonl"});
  EXPECT_EQ(jsonl.exitCode, 0);
  EXPECT_NE(jsonl.out.find("{\"rule\":\"hollow out a new process\",\"namespace\":\"host-interaction/process/inject\","
                           "\"attack\":[{\"tactic\":\"Defense Evasion\",\"technique\":\"Process Injection\","
                           "\"subtechnique\":\"Process Hollowing\",\"id\":\"T1055.012\"}],\"mbc\":[{"),
            std::string::npos)
      << jsonl.out;
  EXPECT_NE(jsonl.out.find(",\"file\":\"rules/hollow-a-process.yml\"}\n"), std::string::npos);
  // jsonl writes one line a rule, as many as the text headings.
  EXPECT_EQ(std::ranges::count(jsonl.out, '\n'), static_cast<long>(spaces.size()));

#ifndef _WIN32
  // A rule with a description and no att&ck key. The listing shows attack as [], and the MBC entry
  // "Operating System::Console [C0033]", which has no third part, shows an empty method.
  WriteText("mine.yml",
            "rule:\n  meta:\n    name: show a message box\n    namespace: ui\n    description: Tells the user.\n"
            "    mbc:\n      - Operating System::Console [C0033]\n  features:\n    - api: user32.MessageBox\n");
  const RunResult mine = RunCommand({"--list-rules", "--rules", "mine.yml", "--no-builtin-rules", "-f", "jsonl"});
  EXPECT_EQ(mine.exitCode, 0) << mine.err;
  EXPECT_EQ(mine.out,
            "{\"rule\":\"show a message box\",\"namespace\":\"ui\",\"attack\":[],\"mbc\":[{\"objective\":"
            "\"Operating System\",\"behavior\":\"Console\",\"method\":\"\",\"id\":\"C0033\"}],\"description\":"
            "\"Tells the user.\",\"file\":\"mine.yml\"}\n");
  EXPECT_EQ(RunCommand({"--list-rules", "--rules", "mine.yml", "--no-builtin-rules"}).out,
            "show a message box (ui) [C0033]\n  file: mine.yml\n  description: Tells the user.\n");
  WriteText("bad.yml", "rule:\n  meta:\n    name: x\n  features:\n    - api: A\n");
  const RunResult bad = RunCommand({"--list-rules", "--rules", "bad.yml"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("bad.yml:1: rule 'x' has neither 'att&ck' nor 'mbc' entries"), std::string::npos) << bad.err;
#endif
  // A path, the csv format or --paths-from beside --list-rules is each a usage error with nothing
  // written.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--list-rules", "hollow.exe"}, {"--list-rules", "-f", "csv"}, {"--list-rules", "--paths-from", "-"}}) {
    const RunResult wrong = RunCommand(args);
    EXPECT_EQ(wrong.exitCode, 2) << args.back();
    EXPECT_EQ(wrong.out, "");
  }
}

// --check-rules matches the examples of the rules given, never the built-in
// ones': a line for each that fails, a count, exit status 1 when any did.
TEST_F(CapabilitiesCliTest, CheckRulesMatchesTheExamplesOfTheRulesGiven) {
#ifdef _WIN32
  // The Windows build expects exit status 2 here. mine.yml is never written in this test.
  EXPECT_EQ(RunCommand({"--check-rules", "--rules", "mine.yml"}).exitCode, 2);
#else
  // The rule's meta, without features, which come last after the examples. The rule needs the
  // built-in hollowing rule to match together with a MessageBox declare. The example sets hold
  // only three of the hollowing declares.
  const std::string head =
      "rule:\n  meta:\n    name: hollow and tell\n    mbc:\n      - Process::Create Process [C0017]\n";
  const std::string features =
      "  features:\n    - and:\n      - match: hollow out a new process\n      - api: user32.MessageBox\n";
  const std::string hollowing =
      "          CreateProcessA kernel32\n          WriteProcessMemory kernel32\n          SetThreadContext kernel32\n";
  // One example that fires (hollowing plus MessageBoxA) and one near miss (hollowing alone), so 2
  // examples, 0 failed.
  WriteText("good.yml", head + "    examples:\n      fires:\n        - |\n" + hollowing +
                            "          MessageBoxA user32\n      misses:\n        - |\n" + hollowing + features);
  const RunResult good = RunCommand({"--check-rules", "--rules", "good.yml"});
  EXPECT_EQ(good.exitCode, 0) << good.err;
  EXPECT_EQ(good.out, "2 examples of 1 rule, 0 failed\n");
  EXPECT_EQ(good.err, "");

  // A set that does not fire it (line 8), one with a declare that takes no
  // part (line 9), and a near miss that fires it (line 16).
  WriteText("bad.yml", head + "    examples:\n      fires:\n        - MessageBoxA user32\n        - |\n" + hollowing +
                           "          MessageBoxA user32\n          Sleep kernel32\n      misses:\n        - |\n" +
                           hollowing + "          MessageBoxW user32\n" + features);
  // Three examples fail here: each failure has its own stderr line with file and line, and any
  // failure makes the exit status 1.
  const RunResult bad = RunCommand({"--check-rules", "--rules", "bad.yml"});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.out, "3 examples of 1 rule, 3 failed\n");
  EXPECT_EQ(bad.err,
            "brasquellotherin-cli: bad.yml:8: rule 'hollow and tell' does not fire on its example\n"
            "brasquellotherin-cli: bad.yml:9: rule 'hollow and tell' fires on its example but does not report "
            "'Sleep kernel32'\n"
            "brasquellotherin-cli: bad.yml:16: rule 'hollow and tell' fires on its near miss\n");

  // --check-rules without --rules, or with a path, is a usage error.
  EXPECT_EQ(RunCommand({"--check-rules"}).exitCode, 2);
  EXPECT_EQ(RunCommand({"--check-rules", "--rules", "good.yml", "hollow.exe"}).exitCode, 2);
#endif
}

// A rule written for code analysis loads, its meta keys and descriptions
// passed over; one that uses a feature no declare table shows is skipped with
// a warning, or ends the run with --strict-rules.
TEST_F(CapabilitiesCliTest, RulesOfOtherToolsLoadOrAreSkippedWithAWarning) {
#ifndef _WIN32
  // A rule written for another tool: authors, scopes, examples as hash and address, and a
  // description under a feature. These must be passed over for the rule to load.
  WriteText("create.yml",
            "rule:\n  meta:\n    name: create a process\n    namespace: host-interaction/process/create\n"
            "    authors:\n      - someone\n    scopes:\n      static: basic block\n      dynamic: call\n"
            "    mbc:\n      - Process::Create Process [C0017]\n    examples:\n      - 0123456789abcdef:0x401000\n"
            "  features:\n    - or:\n      - api: kernel32.CreateProcess\n        description: the usual way\n"
            "      - api: CreateProcessInternal\n");
  WriteText("mutex.yml",
            "rule:\n  meta:\n    name: create a mutex\n    scopes:\n      static: function\n"
            "    mbc:\n      - Process::Create Mutex [C0042]\n  features:\n    - and:\n"
            "      - api: CreateMutex\n      - string: Global\\\\x\n");
  // The skip is only a warning: the run exits 0, and the warning is all of stderr.
  const RunResult run = RunCommand({"-f", "jsonl", "--rules", "create.yml", "--rules", "mutex.yml", "hollow.exe"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\"rule\":\"create a process\""), std::string::npos);
  EXPECT_EQ(run.err,
            "brasquellotherin-cli: warning: mutex.yml:11: rule 'create a mutex' is skipped: it uses "
            "'string', a feature this tool cannot evaluate\n");
  // --strict-rules turns the same skip into an error: exit 2 and no records.
  const RunResult strict =
      RunCommand({"--strict-rules", "--rules", "create.yml", "--rules", "mutex.yml", "hollow.exe"});
  EXPECT_EQ(strict.exitCode, 2);
  EXPECT_EQ(strict.out, "");
  EXPECT_EQ(strict.err,
            "brasquellotherin-cli: mutex.yml:11: rule 'create a mutex' uses 'string', a feature this tool "
            "cannot evaluate\n");
#endif
}

TEST_F(CapabilitiesCliTest, AFaultyRuleFileEndsTheRunBeforeAnyLoad) {
#ifdef _WIN32
  // A text file that is no compiled rule file. The error asks for --compile-rules where a YAML
  // library exists.
  WriteText("mine.yml", "rule:\n  meta:\n    name: x\n    mbc: [Operating System::Console [C0033]]\n"
                        "  features:\n    - api: Beep\n");
  const RunResult run = RunCommand({"--rules", "mine.yml", "hollow.exe"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "brasquellotherin-cli: mine.yml: is no compiled rule file, and this build reads no YAML rule file (it "
            "has no YAML library): compile the rules with --compile-rules where one is read\n");
#else
  // An unknown node, with the exact line. A rule named like a built-in one. YAML that does not
  // parse. The last two are checked only for the file name prefix.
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
    // rfind with position 0 checks that stderr starts with the program's prefix.
    EXPECT_EQ(run.err.rfind("brasquellotherin-cli: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
#endif
}

// The built-in rules compiled into a file (which needs no YAML library, so in
// every build) are the built-in rules: read instead of them, they list and
// fire alike. A rule file compiled without them holds its own rules alone.
TEST_F(CapabilitiesCliTest, ACompiledRuleFileRunsAsTheRulesItWasCompiledFrom) {
  // Compiling with --with-builtin-rules writes all.rules and prints nothing.
  const RunResult compile = RunCommand({"--compile-rules", "all.rules", "--with-builtin-rules"});
  EXPECT_EQ(compile.exitCode, 0) << compile.err;
  EXPECT_EQ(compile.out + compile.err, "");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--list-rules"},
                                               {"-f", "jsonl", "-c", "hollow.exe", "notvb.txt"},
                                               {"-f", "csv", "-c", "hollow.exe"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    // Each argument list is run twice: once with the built-in rules, and once reading only
    // all.rules in their place. Exit status, stdout and stderr must be equal.
    std::vector<std::string> compiled = {"--no-builtin-rules", "--rules", "all.rules"};
    compiled.insert(compiled.end(), args.begin(), args.end());
    const RunResult builtin = RunCommand(args);
    const RunResult read = RunCommand(compiled);
    EXPECT_EQ(read.exitCode, builtin.exitCode);
    EXPECT_EQ(read.out, builtin.out);
    EXPECT_EQ(read.err, builtin.err);
  }
  EXPECT_NE(RunCommand({"-f", "jsonl", "--no-builtin-rules", "--rules", "all.rules", "hollow.exe"}).out.find(kHollowing),
            std::string::npos);
  // Beside the built-in rules it would name each of them again.
  const RunResult twice = RunCommand({"--rules", "all.rules", "hollow.exe"});
  // all.rules read beside the built-in rules would name each rule twice, so the run ends with exit
  // status 2.
  EXPECT_EQ(twice.exitCode, 2);
  EXPECT_EQ(twice.err, "brasquellotherin-cli: all.rules: holds the built-in rules (compiled with "
                       "--with-builtin-rules), which are read beside it: read it without them (--no-builtin-rules)\n");
  // Compiled again without the program's own, it is written whole.
  EXPECT_EQ(RunCommand({"--compile-rules", "again.rules", "--no-builtin-rules", "--rules", "all.rules"}).exitCode, 0);
  EXPECT_EQ(RunCommand({"--list-rules", "--no-builtin-rules", "--rules", "again.rules"}).out,
            RunCommand({"--list-rules"}).out);
#ifndef _WIN32
  // The own rule refers to a built-in rule by name. Compiled, it must give the same jsonl as the
  // YAML it came from.
  WriteText("mine.yml",
            "rule:\n  meta:\n    name: show a message box\n    namespace: ui\n"
            "    mbc:\n      - Operating System::Console [C0033]\n"
            "  features:\n    - and:\n      - api: user32.MessageBox\n      - match: hollow out a new process\n");
  EXPECT_EQ(RunCommand({"--compile-rules", "mine.rules", "--rules", "mine.yml"}).exitCode, 0);
  const RunResult fromYaml = RunCommand({"-f", "jsonl", "--rules", "mine.yml", "hollow.exe"});
  const RunResult fromCompiled = RunCommand({"-f", "jsonl", "--rules", "mine.rules", "hollow.exe"});
  EXPECT_NE(fromYaml.out.find("\"rule\":\"show a message box\""), std::string::npos);
  EXPECT_EQ(fromCompiled.out, fromYaml.out);
  // The rule names a built-in rule, which is checked but not written.
  const RunResult alone = RunCommand({"--list-rules", "--no-builtin-rules", "--rules", "mine.rules"});
  EXPECT_EQ(alone.exitCode, 2);
  EXPECT_EQ(alone.err, "brasquellotherin-cli: mine.yml:10: match: no rule is named 'hollow out a new process'\n");
  // Its rules' faults are found when it is compiled, as in a run.
  WriteText("bad.yml", "rule:\n  meta:\n    name: x\n  features:\n    - api: Beep\n");
  // A rule fault found while compiling ends with exit status 2 and leaves no bad.rules behind.
  const RunResult bad = RunCommand({"--compile-rules", "bad.rules", "--rules", "bad.yml"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.err, "brasquellotherin-cli: bad.yml:1: rule 'x' has neither 'att&ck' nor 'mbc' entries\n");
  EXPECT_FALSE(std::filesystem::exists("bad.rules"));
#endif
}

// A compiled file is written whole or not at all, and never over a file of
// the rules it is made from; one that is damaged ends the run before any load.
TEST_F(CapabilitiesCliTest, CompileRulesWritesItsFileWholeAndNeverOverItsInput) {
  // old.rules holds plain text. faulty.rules holds nothing but the compiled-file magic, so its
  // size in the message is the magic's length.
  WriteText("old.rules", "what was there");
  // A run that fails leaves the file as it was.
  WriteText("faulty.rules", std::string(capabilities::kCompiledRulesMagic));
  const RunResult failed = RunCommand({"--compile-rules", "old.rules", "--rules", "faulty.rules"});
  EXPECT_EQ(failed.exitCode, 2);
  EXPECT_EQ(failed.err, "brasquellotherin-cli: faulty.rules: is a compiled rule file cut short (16 bytes)\n");
  // The failed compile left old.rules exactly as it was.
  std::ifstream kept("old.rules", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "what was there");
  kept.close();

  // old.rules is no input here, so it is replaced, and it then loads as a rule file.
  EXPECT_EQ(RunCommand({"--compile-rules", "old.rules", "--with-builtin-rules"}).exitCode, 0);
  const RunResult replaced = RunCommand({"--no-builtin-rules", "--rules", "old.rules", "hollow.exe"});
  EXPECT_EQ(replaced.exitCode, 0) << replaced.err;

  // An output path equal to a --rules input is refused before writing.
  const RunResult same = RunCommand({"--compile-rules", "old.rules", "--rules", "old.rules"});
  EXPECT_EQ(same.exitCode, 2);
  EXPECT_EQ(same.err, "brasquellotherin-cli: --compile-rules old.rules: would replace the rules of --rules old.rules; "
                      "write the compiled file elsewhere\n");
  std::filesystem::create_directory("folder");
  // So is one inside a folder given to --rules, though folder/sub does not exist.
  const RunResult inFolder = RunCommand({"--compile-rules", "folder/sub/x.yml", "--rules", "folder"});
  EXPECT_EQ(inFolder.exitCode, 2);
  EXPECT_NE(inFolder.err.find("would replace the rules of --rules folder"), std::string::npos) << inFolder.err;

  // An output folder that does not exist gives exit status 3, apart from the status 2 of usage and
  // rule faults. The message starts with the option and its path.
  const RunResult nowhere = RunCommand({"--compile-rules", "missing/x.rules", "--rules", "old.rules",
                                        "--no-builtin-rules"});
  EXPECT_EQ(nowhere.exitCode, 3);
  EXPECT_EQ(nowhere.err.rfind("brasquellotherin-cli: --compile-rules missing/x.rules: ", 0), 0u) << nowhere.err;

  // A damaged file: one byte changed.
  std::string bytes;
  {
    std::ifstream in("old.rules", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Flips the lowest bit of the middle byte, byte N/2 of an N-byte file. The checksum must catch
  // the change.
  bytes[bytes.size() / 2] ^= 1;
  WriteText("damaged.rules", bytes);
  const RunResult damaged = RunCommand({"--rules", "damaged.rules", "hollow.exe"});
  EXPECT_EQ(damaged.exitCode, 2);
  EXPECT_EQ(damaged.out, "");
  EXPECT_EQ(damaged.err, "brasquellotherin-cli: damaged.rules: is a damaged compiled rule file: its bytes do not "
                         "match their checksum\n");
}

#ifndef _WIN32
// A folder of rules that cannot be listed, the one given or one inside it,
// ends the run naming it: its rules are not silently missing. Permissions keep
// root out of no folder: the runs are made as another user.
TEST_F(CapabilitiesCliTest, ARuleFolderThatCannotBeListedEndsTheRun) {
  // R has neither att&ck nor mbc, a fault in itself. The expected error is the listing failure
  // alone.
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
    // Permissions are restored right after each run, before any assertion or skip in the loop
    // below can end the test.
    std::filesystem::permissions(c.closed, std::filesystem::perms::none);
    // "-j 1", as RunAsOtherUser requires when it forks.
    results.push_back(RunAsOtherUser({"-j", "1", "--rules", c.folder, "hollow.exe"}));
    std::filesystem::permissions(c.closed, std::filesystem::perms::owner_all);
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].folder);
    // No optional result means there was no user to become here.
    if (!results[i]) GTEST_SKIP() << "no user here whom permissions keep out of a folder";
    EXPECT_EQ(results[i]->exitCode, 2);
    EXPECT_EQ(results[i]->out, "");
    // The reason is built from errc::permission_denied, so it matches the platform's own wording.
    EXPECT_EQ(results[i]->err, "brasquellotherin-cli: " + std::string(cases[i].closed) + ": cannot list the folder: " +
                                   std::make_error_code(std::errc::permission_denied).message() + "\n");
  }
}
#endif

TEST_F(CapabilitiesCliTest, WorkersGiveTheSameRecords) {
  // hollow.exe is given three times so the workers have several paths to share.
  const std::vector<std::string> paths = {"hollow.exe", "notvb.txt", "hollow.exe", "hollow.exe"};
  for (const char* format : {"text", "jsonl", "csv"}) {
    std::vector<std::string> one = {"-c", "-f", format, "-j", "1"};
    std::vector<std::string> three = {"-c", "-f", format, "-j", "3"};
    one.insert(one.end(), paths.begin(), paths.end());
    three.insert(three.end(), paths.begin(), paths.end());
    // Records must be the same, in content and order, with three workers as with one, in each
    // format.
    EXPECT_EQ(RunCommand(three).out, RunCommand(one).out) << format;
  }
}

}  // namespace
}  // namespace brasq::cli::testing
