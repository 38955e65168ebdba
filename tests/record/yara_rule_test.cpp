// The YARA rule of an image's declares: its text, the share of its names it
// asks for, and (with Debian's yara) that yara compiles it and finds the
// image it came from, every image of its declare hash, and no other file: not
// an image that declares a longer name holding one of its names, not an
// image without the VB header or runtime, and not the PE files of Wine.
#include "record/yara_rule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "capabilities/rule.h"
#include "scan/declare_hash.h"
#include "scan/declare_set.h"
#include "tests/analysis/in_memory.h"
#include "tests/fixtures/fixture_folder.h"
#include "tests/record/yara_anchors.h"

namespace brasq::record {
namespace {

using fixtures::BuildVbImage;
using fixtures::StoredDeclare;
using fixtures::VbImageOptions;
using testing::Analyze;
using testing::Entry;

// A loaded record of `declares`, with both hashes as a scan gives them.
class LoadedRecord {
 public:
  explicit LoadedRecord(std::vector<Declare> declares, std::string path = "x.exe")
      : path_(std::move(path)),
        declares_(std::move(declares)),
        result_(LoadResult::Loaded(declares_)),
        hash_(scan::DeclareHash(declares_).value_or("")),
        set_(scan::DeclareSet(declares_).value_or("")),
        record_{path_, {}, {}, result_, {}, hash_, {}, {}, {}, set_} {}
  LoadedRecord(const LoadedRecord&) = delete;

  scan::Record& Record() { return record_; }
  const std::string& Hash() const { return hash_; }

 private:
  std::string path_;
  std::vector<Declare> declares_;
  LoadResult result_;
  std::string hash_, set_;
  scan::Record record_;
};

VbImageOptions Declaring(std::vector<StoredDeclare> declares) {
  VbImageOptions options = fixtures::SampleProgramOptions();
  options.declares = std::move(declares);
  return options;
}

TEST(YaraRule, TheSamplesRuleAsksForAllItsFunctionNamesInAVbImage) {
  const auto sample = Analyze(BuildVbImage(fixtures::SampleProgramOptions()).bytes);
  LoadedRecord record(sample.entries, "sample.exe");
  EXPECT_EQ(YaraRuleName(record.Record()), "vb6_declares_47f870843fc77a15b32a0bdd843b6342");
  EXPECT_EQ(YaraRule(record.Record()),
            "rule vb6_declares_47f870843fc77a15b32a0bdd843b6342\n"
            "{\n"
            "    meta:\n"
            "        declhash = \"47f870843fc77a15b32a0bdd843b6342\"\n"
            "        declset = \"459e1aea47febf0bf0990a4e678f7ac1\"\n"
            "    strings:\n"
            "        $n0 = \"GetTickCount\" ascii wide nocase fullword\n"
            "        $n1 = \"MessageBoxA\" ascii wide nocase fullword\n"
            "        $n2 = \"Sleep\" ascii wide nocase fullword\n"
            "        $n3 = \"RegOpenKeyExA\" ascii wide nocase fullword\n"
            "        $n4 = \"ShellExecuteA\" ascii wide nocase fullword\n" +
                std::string(kYaraAnchors) + "all of ($n*)\n}\n");
}

// Each name's string and modifiers: wide only for printable ASCII, whose
// UTF-16 form is its bytes; fullword only where the name's own edges are a
// letter or digit, and not for a name cut short.
TEST(YaraRule, EachNameGetsTheModifiersThatSuitIt) {
  const std::string longName(300, 'L');
  const std::vector<Declare> declares = {
      Entry("k.dll", "GetTickCount"),
      Entry("k.dll", "_Stub@4"),
      Entry("k.dll", "Tab\tName"),
      Entry("k.dll", "quo\"te\\name"),
      Entry("k.dll", "\x80\x81\x9D\xFF"),
      Entry("k.dll", longName),
      Entry("k.dll", "GETTICKCOUNT"),  // the first one again, in another case
      Entry("k.dll", ""),              // no name: nothing to look for
      Declare{"#413", "comctl32.dll", 413},
  };
  LoadedRecord record(declares);
  const std::string rule = YaraRule(record.Record());
  const std::string expected[] = {
      R"($n0 = "GetTickCount" ascii wide nocase fullword)",
      R"($n1 = "_Stub@4" ascii wide nocase)",
      R"($n2 = "Tab\x09Name" ascii nocase fullword)",
      R"($n3 = "quo\"te\\name" ascii wide nocase fullword)",
      R"($n4 = "\x80\x81\x9d\xff" ascii nocase)",
      "$n5 = \"" + std::string(kMostStringBytes, 'L') + "\" ascii wide nocase",
  };
  for (const std::string& line : expected) EXPECT_NE(rule.find("        " + line + "\n"), std::string::npos) << line;
  EXPECT_EQ(rule.find("$n6 "), std::string::npos) << rule;
}

TEST(YaraRule, TheMinimumIsACountOrAShare) {
  struct Case {
    const char* text;
    std::optional<YaraMinimum> read;
    std::size_t ofFive;  // names asked for of a rule of five
  };
  const Case cases[] = {
      {"3", YaraMinimum{.count = 3}, 3},
      {"1", YaraMinimum{.count = 1}, 1},
      {"9", YaraMinimum{.count = 9}, 5},  // past the rule's names: all of them
      {"0.8", YaraMinimum{.billionths = 800'000'000}, 4},
      {"0.5", YaraMinimum{.billionths = 500'000'000}, 3},  // rounded up
      {".2", YaraMinimum{.billionths = 200'000'000}, 1},
      {"0.01", YaraMinimum{.billionths = 10'000'000}, 1},  // at least one
      {"1.0", YaraMinimum{}, 5},
      {"0.000000001", YaraMinimum{.billionths = 1}, 1},
      {"", std::nullopt, 0},
      {"0", std::nullopt, 0},
      {"0.0", std::nullopt, 0},
      {"1.5", std::nullopt, 0},
      {"2.0", std::nullopt, 0},
      {"-1", std::nullopt, 0},
      {"+3", std::nullopt, 0},
      {" 3", std::nullopt, 0},
      {"3 ", std::nullopt, 0},
      {"1e3", std::nullopt, 0},
      {"0x10", std::nullopt, 0},
      {"2.", std::nullopt, 0},
      {".", std::nullopt, 0},
      {"0.8.1", std::nullopt, 0},
      {"all", std::nullopt, 0},
      {"1234567890", std::nullopt, 0},    // more digits than a count may have
      {"0.1234567891", std::nullopt, 0},  // finer than a billionth
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<YaraMinimum> read = ReadYaraMinimum(c.text);
    EXPECT_EQ(read, c.read);
    if (read) {
      EXPECT_EQ(read->Of(5), c.ofFive);
    }
  }
  const auto sample = Analyze(BuildVbImage(fixtures::SampleProgramOptions()).bytes);
  LoadedRecord record(sample.entries);
  EXPECT_TRUE(YaraRule(record.Record(), *ReadYaraMinimum("0.8")).ends_with(") and\n        4 of ($n*)\n}\n"));
  EXPECT_TRUE(YaraRule(record.Record(), *ReadYaraMinimum("5")).ends_with(") and\n        all of ($n*)\n}\n"));
}

// A table that names fewer than two functions hunts for nothing of its own:
// a comment line naming the file says so, its path on one line.
TEST(YaraRule, TooFewFunctionNamesGiveACommentInstead) {
  struct Case {
    std::vector<Declare> declares;
    const char* comment;
  };
  const Case cases[] = {
      {{}, "// a\\nb.exe: no rule: its declares name 0 functions, fewer than 2 to hunt with\n"},
      {{Entry("kernel32.dll", "RtlMoveMemory")},
       "// a\\nb.exe: no rule: its declares name 1 function, fewer than 2 to hunt with\n"},
      {{Entry("kernel32.dll", "Sleep"), Entry("KERNEL32", "SLEEP"), Declare{"#413", "comctl32.dll", 413}},
       "// a\\nb.exe: no rule: its declares name 1 function, fewer than 2 to hunt with\n"},
  };
  for (const Case& c : cases) {
    LoadedRecord record(c.declares, "a\nb.exe");
    EXPECT_EQ(YaraRule(record.Record()), c.comment);
    EXPECT_EQ(YaraRuleName(record.Record()), "");
  }
  const LoadResult rejected = LoadResult::NotLoaded({ReasonCode::NoMz, "no MZ"});
  const scan::Record notLoaded{"n.txt", {}, {}, rejected, "MESSAGE", std::nullopt, {}, {}, {}, {}};
  EXPECT_EQ(YaraRule(notLoaded), "");
}

// With --hashes and -c the meta carries the digests and the rules' ids
// (each once, sorted); with --project the project's and objects' names join
// the strings, and the rule's name tells projects of one declare hash apart.
TEST(YaraRule, MetaAndProjectNamesFollowTheRecordsFields) {
  LoadedRecord record({Entry("kernel32.dll", "VirtualAllocEx"), Entry("kernel32.dll", "WriteProcessMemory")});
  const FileDigests digests{"m\"d5", "sha1hex", "sha256hex"};
  record.Record().digests = {true, &digests};
  capabilities::Rule inject;
  inject.name = "inject";
  inject.attack = {"Defense Evasion::Process Injection [T1055]", "Execution::Native API [T1106]"};
  inject.mbc = {"Process::Create Thread [C0038]"};
  capabilities::Rule api;
  api.name = "api";
  api.attack = {"Execution::Native API [T1106]"};
  const std::vector<capabilities::Capability> fired = {{&inject, {}}, {&api, {}}};
  record.Record().capabilities = {true, fired, nullptr, {}};
  ProjectFacts project;
  project.name = "Dropper";
  project.objects = {
      {"frmMain", ObjectKind::Form, 1}, {"DROPPER", ObjectKind::Module, 0}, {}, {"_x", ObjectKind::Class, 0}};
  record.Record().beyond.project = &project;

  const std::string rule = YaraRule(record.Record());
  EXPECT_NE(rule.find("        declset = \"" + std::string(*record.Record().declareSet) +
                      "\"\n"
                      "        md5 = \"m\\\"d5\"\n"
                      "        sha1 = \"sha1hex\"\n"
                      "        sha256 = \"sha256hex\"\n"
                      "        attack = \"T1055, T1106\"\n"
                      "        mbc = \"C0038\"\n"
                      "    strings:\n"
                      "        $n0 = \"VirtualAllocEx\" ascii wide nocase fullword\n"
                      "        $n1 = \"WriteProcessMemory\" ascii wide nocase fullword\n"
                      "        $n2 = \"Dropper\" ascii wide nocase fullword\n"
                      "        $n3 = \"frmMain\" ascii wide nocase fullword\n"
                      "        $n4 = \"_x\" ascii wide nocase\n"
                      "        $vb5"),
            std::string::npos)
      << rule;
  // The MD5 of "dropper\nfrmmain\n_x\n": the project's strings, lowered.
  const std::string name = "vb6_declares_" + record.Hash() + "_1b3f9f3b739b7ddb9f73f44c09879203";
  EXPECT_EQ(YaraRuleName(record.Record()), name);
  EXPECT_TRUE(rule.starts_with("rule " + name + "\n")) << rule;

  // Rules fired on nothing with ids: the meta says so, empty.
  record.Record().capabilities = {true, {}, nullptr, {}};
  EXPECT_NE(YaraRule(record.Record()).find("        attack = \"\"\n        mbc = \"\"\n"), std::string::npos);
}

// An image of more distinct names than a rule may hold.
VbImageOptions ManyNames() {
  std::vector<StoredDeclare> declares;
  for (int i = 0; i < 12000; ++i) declares.push_back({"lib" + std::to_string(i % 9), "Function" + std::to_string(i)});
  return Declaring(std::move(declares));
}

TEST(YaraRule, HoldsNoMoreStringsThanYaraTakes) {
  const auto many = Analyze(BuildVbImage(ManyNames()).bytes);
  LoadedRecord record(many.entries);
  const std::string rule = YaraRule(record.Record());
  const std::string last = "$n" + std::to_string(kMostRuleStrings - kAnchorStrings - 1) + " = ";
  EXPECT_NE(rule.find(last + "\"Function" + std::to_string(kMostRuleStrings - kAnchorStrings - 1) + "\""),
            std::string::npos);
  EXPECT_EQ(rule.find("$n" + std::to_string(kMostRuleStrings - kAnchorStrings) + " "), std::string::npos);
}

#ifdef BRASQ_YARA
// Runs yara with `arguments`; its exit status, and its output and messages.
std::pair<int, std::string> RunYara(const std::string& arguments) {
  const std::string command = std::string(BRASQ_YARA) + " " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {-1, "cannot start " + command};
  std::string output;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
  return {::pclose(pipe), output};
}

std::string Quoted(const PathText& path) { return "'" + std::filesystem::path(path).string() + "'"; }

// The image with its first `from` bytes replaced by `to` (as long).
std::vector<std::uint8_t> Replaced(std::vector<std::uint8_t> bytes, std::string_view from, std::string_view to) {
  const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  if (at != bytes.end()) std::copy(to.begin(), to.end(), at);
  return bytes;
}

// Names that need escapes, a name longer than a string takes, a name by
// ordinal, and names stored with and without the ".dll" that the loader adds.
VbImageOptions OddNames() {
  return Declaring({{"quo\"te\\lib", "Tab\tName"},
                    {"\xB0\xA1lib", "\x80\x81\x9D\xFF"},
                    {"kernel32.dll", std::string(300, 'L')},
                    {"kernel32", "Sleep"},
                    {"comctl32", std::nullopt, fixtures::kDeclareType, 413},
                    {"Version.dll", "GetFileVersionInfoA"}});
}

// A VB library of the sample's declares: no entry code to push its VB header.
VbImageOptions Library() {
  VbImageOptions options = fixtures::SampleProgramOptions();
  options.kind = fixtures::ImageKind::Library;
  return options;
}

TEST(YaraRule, CompilesAndFindsItsImageButNoOther) {
  const fixtures::FixtureFolder dir("brasq-yara");
  struct Case {
    const char* name;
    VbImageOptions options;
  };
  const Case cases[] = {
      {"sample", fixtures::SampleProgramOptions()},
      {"odd-names", OddNames()},
      {"many", ManyNames()},
      {"send", Declaring({{"user32", "SendMessage"}, {"user32", "PostMessageA"}})},
      {"library", Library()},
  };
  const fixtures::VbImage built = BuildVbImage(fixtures::SampleProgramOptions());
  const std::vector<std::uint8_t>& sample = built.bytes;
  // The sample whose entry code pushes another address: a program that holds
  // every name, "VB5!" and the runtime's name, but does not start the runtime
  // with its VB header, as a tool that only names them.
  std::vector<std::uint8_t> elsewhere = sample;
  elsewhere.at(static_cast<std::size_t>(built.entryStubAt) + 1) ^= 0x10;
  // Images that hold every name of a case's rule, or nearly: one whose
  // names hold the "send" case's as a part of longer names, and the sample's
  // bytes without the MZ signature, the PE signature, the VB header's
  // signature or the runtime's name.
  const std::vector<PathText> strangers = {
      dir.WriteBytes("longer.exe", BuildVbImage(Declaring({{"user32", "SendMessageTimeoutA"},
                                                           {"user32", "PostMessageA"},
                                                           {"user32", "XSendMessage"}}))
                                       .bytes),
      dir.WriteBytes("no-mz.bin", Replaced(sample, "MZ", "ZM")),
      dir.WriteBytes("no-pe.bin", Replaced(sample, std::string_view("PE\0\0", 4), "XE")),
      dir.WriteBytes("no-vb-header.exe", Replaced(sample, "VB5!", "VB4!")),
      dir.WriteBytes("no-runtime.exe", Replaced(sample, "MSVBVM60", "MSVCRT60")),
      dir.WriteBytes("not-started.exe", elsewhere),
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> bytes = BuildVbImage(c.options).bytes;
    const PathText image = dir.WriteBytes(std::string(c.name) + ".exe", bytes);
    const auto loaded = Analyze(bytes);
    LoadedRecord record(loaded.entries);
    const std::string rule = std::string(kYaraRulesHead) + YaraRule(record.Record());
    ASSERT_NE(rule.find("\nrule "), std::string::npos) << rule;
    const PathText ruleFile = dir.WriteBytes(std::string(c.name) + ".yar", {rule.begin(), rule.end()});

    // Warnings (a rule of thousands of strings slows a scan) are allowed; errors are not.
    const auto [status, found] = RunYara("-w " + Quoted(ruleFile) + " " + Quoted(image));
    EXPECT_EQ(status, 0) << found;
    EXPECT_EQ(found, YaraRuleName(record.Record()) + " " + std::filesystem::path(image).string() + "\n");
    for (const PathText& stranger : strangers) {
      const auto [strangerStatus, strangerFound] = RunYara("-w " + Quoted(ruleFile) + " " + Quoted(stranger));
      EXPECT_EQ(strangerStatus, 0) << strangerFound;
      EXPECT_EQ(strangerFound, "") << std::filesystem::path(stranger).string();
    }
  }
}

// Images that share a declare hash get one rule, that of the first written:
// it must find each of them, whatever case or extension their names are stored in.
TEST(YaraRule, FindsEveryImageOfItsDeclareHash) {
  const fixtures::FixtureFolder dir("brasq-yara-hash");
  const std::vector<std::vector<StoredDeclare>> groups[] = {
      {{{"KERNEL32", "GetTickCount"}, {"USER32", "MessageBoxA"}},
       {{"kernel32", "gettickcount"}, {"user32", "messageboxa"}},
       {{"Kernel32.DLL", "GETTICKCOUNT"}, {"user32.dll", "MessageBoxA"}}},
      {{{"x.ocx", "Foo"}, {"x.ocx", "Bar"}}, {{"x.dll", "Foo"}, {"x", "Bar"}}, {{"X.SYS", "foo"}, {"x", "BAR"}}},
  };
  int written = 0;
  for (const auto& group : groups) {
    std::vector<PathText> images;
    std::string name, rule;
    for (const auto& declares : group) {
      const std::vector<std::uint8_t> bytes = BuildVbImage(Declaring(declares)).bytes;
      images.push_back(dir.WriteBytes("image" + std::to_string(written++) + ".exe", bytes));
      const auto loaded = Analyze(bytes);
      LoadedRecord record(loaded.entries);
      if (name.empty()) {
        name = YaraRuleName(record.Record());
        rule = std::string(kYaraRulesHead) + YaraRule(record.Record());
      }
      EXPECT_EQ(YaraRuleName(record.Record()), name) << "the group's images share a declare hash";
    }
    ASSERT_NE(rule.find("\nrule "), std::string::npos) << rule;
    const PathText ruleFile = dir.WriteBytes("group" + std::to_string(written) + ".yar", {rule.begin(), rule.end()});
    for (const PathText& image : images) {
      const auto [status, found] = RunYara("-w " + Quoted(ruleFile) + " " + Quoted(image));
      EXPECT_EQ(status, 0) << found;
      EXPECT_EQ(found, name + " " + std::filesystem::path(image).string() + "\n") << rule;
    }
  }
}
#endif

}  // namespace
}  // namespace brasq::record
