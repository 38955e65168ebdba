// The YARA rule of an image's declares: its text, and (where Debian's yara is
// at hand) that yara compiles it and finds the image it came from but not
// another.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scan/declare_hash.h"
#include "record/yara_rule.h"
#include "tests/analysis/in_memory.h"
#include "tests/fixtures/fixture_folder.h"

namespace brasq::record {
namespace {

using fixtures::BuildVbImage;
using fixtures::StoredDeclare;
using fixtures::VbImageOptions;
using testing::Analyze;
using testing::Entry;

constexpr std::string_view kSampleHash = "47f870843fc77a15b32a0bdd843b6342";

VbImageOptions Declaring(std::vector<StoredDeclare> declares) {
  VbImageOptions options = fixtures::SampleProgramOptions();
  options.declares = std::move(declares);
  return options;
}

// Names that need escapes, a name longer than a string takes, and names stored
// with and without the ".dll" that the loader adds.
VbImageOptions OddNames() {
  return Declaring({{"quo\"te\\lib", "Tab\tName"},
                    {"\xB0\xA1lib", "\x80\x81\x9D\xFF"},
                    {"kernel32.dll", std::string(300, 'L')},
                    {"kernel32", "Sleep"},
                    {"Version.dll", "GetFileVersionInfoA"}});
}

TEST(YaraRule, NamesEachStoredNameOnceAndAsksForMostOfThem) {
  const auto sample = Analyze(BuildVbImage(fixtures::SampleProgramOptions()).bytes);
  EXPECT_EQ(YaraRule(kSampleHash, sample.entries),
            "rule vb6_declares_47f870843fc77a15b32a0bdd843b6342\n"
            "{\n"
            "    meta:\n"
            "        declhash = \"47f870843fc77a15b32a0bdd843b6342\"\n"
            "    strings:\n"
            "        $n0 = \"gettickcount\" ascii nocase\n"
            "        $n1 = \"kernel32\" ascii nocase\n"
            "        $n2 = \"messageboxa\" ascii nocase\n"
            "        $n3 = \"user32\" ascii nocase\n"
            "        $n4 = \"sleep\" ascii nocase\n"
            "        $n5 = \"regopenkeyexa\" ascii nocase\n"
            "        $n6 = \"advapi32\" ascii nocase\n"
            "        $n7 = \"shellexecutea\" ascii nocase\n"
            "        $n8 = \"shell32\" ascii nocase\n"
            "    condition:\n"
            "        uint16(0) == 0x5A4D and 5 of them\n"
            "}\n");
}

TEST(YaraRule, EscapesWhatAStringCannotHoldAsItIs) {
  const auto odd = Analyze(BuildVbImage(OddNames()).bytes);
  const std::string rule = YaraRule("0123", odd.entries).value();
  const std::string expectedStrings[] = {
      R"($n0 = "tab\x09name" ascii nocase)",
      R"($n1 = "quo\"te\\lib" ascii nocase)",
      R"($n2 = "\x80\x81\x9d\xff" ascii nocase)",
      R"($n3 = "\xb0\xa1lib" ascii nocase)",
      "$n4 = \"" + std::string(kMostStringBytes, 'l') + "\" ascii nocase",
      // Stored as "kernel32.dll" and as "kernel32", both shown "kernel32.dll": one string finds either.
      R"($n5 = "kernel32" ascii nocase)",
      R"($n6 = "sleep" ascii nocase)",
      R"($n7 = "getfileversioninfoa" ascii nocase)",
      R"($n8 = "version" ascii nocase)",
  };
  for (const std::string& line : expectedStrings) EXPECT_NE(rule.find("        " + line + "\n"), std::string::npos) << line;
  EXPECT_EQ(rule.find("$n9 "), std::string::npos) << rule;
  EXPECT_NE(rule.find("uint16(0) == 0x5A4D and 5 of them\n"), std::string::npos) << rule;
}

TEST(YaraRule, MajorityOfTheDistinctNames) {
  struct Case {
    std::vector<Declare> declares;
    const char* condition;
  };
  const Case cases[] = {
      {{Entry("a.dll", "A")}, " and 1 of them\n"},  // matched ignoring case, as the declare hash
      {{Entry("k.OCX", "F"), Entry("k.sys", "f"), Entry("K", "G")}, " and 2 of them\n"},
      {{Entry("x.dll", "x")}, " and 1 of them\n"},
      {{Entry("k.dll", "F"), Entry("k.dll", "F"), Entry("k.dll", "G")}, " and 2 of them\n"},
      {{Entry("a.dll", "F"), Entry("b.dll", "G")}, " and 3 of them\n"},
      {{Entry("", "F"), Entry(".dll", "")}, " and 1 of them\n"},  // names without bytes are passed over
      // A declare by ordinal has no stored function name to look for.
      {{Entry("k.dll", "F"), Declare{"#413", "comctl32.dll", 413}}, " and 2 of them\n"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> rule = YaraRule(kSampleHash, c.declares);
    ASSERT_TRUE(rule);
    EXPECT_TRUE(rule->ends_with(std::string(c.condition) + "}\n")) << *rule;
  }
}

TEST(YaraRule, NoneWithoutANameToLookFor) {
  EXPECT_EQ(YaraRule(kSampleHash, {}), std::nullopt);
  const std::vector<Declare> nameless = {Entry(".dll", ""), Entry("", ""), Declare{"#413", ".dll", 413}};
  EXPECT_EQ(YaraRule(kSampleHash, nameless), std::nullopt);
}

// An image of more distinct names than a rule may hold.
VbImageOptions ManyNames() {
  std::vector<StoredDeclare> declares;
  for (int i = 0; i < 6000; ++i) declares.push_back({"lib" + std::to_string(i), "Function" + std::to_string(i)});
  return Declaring(std::move(declares));
}

TEST(YaraRule, HoldsNoMoreStringsThanYaraTakes) {
  const auto many = Analyze(BuildVbImage(ManyNames()).bytes);
  const std::string rule = YaraRule(kSampleHash, many.entries).value();
  EXPECT_NE(rule.find("$n9999 = \"lib4999\" ascii nocase\n"), std::string::npos);
  EXPECT_EQ(rule.find("$n10000 "), std::string::npos);
  EXPECT_NE(rule.find(" and 5001 of them\n"), std::string::npos);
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

TEST(YaraRule, CompilesAndFindsItsImageButNotAnother) {
  const fixtures::FixtureFolder dir("brasq-yara");
  struct Case {
    const char* name;
    VbImageOptions options;
  };
  const Case cases[] = {{"sample", fixtures::SampleProgramOptions()}, {"odd-names", OddNames()}, {"many", ManyNames()}};
  // Another program that shares a few names with each, and the sample's bytes
  // without the MZ signature: the names alone do not make a PE image.
  const PathText other =
      dir.WriteBytes("other.exe", BuildVbImage(Declaring({{"kernel32", "Sleep"}, {"gdi32", "BitBlt"}})).bytes);
  std::vector<std::uint8_t> notPe = BuildVbImage(fixtures::SampleProgramOptions()).bytes;
  notPe[0] = 'Z';
  const PathText notPePath = dir.WriteBytes("not-pe.bin", notPe);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> bytes = BuildVbImage(c.options).bytes;
    const PathText image = dir.WriteBytes(std::string(c.name) + ".exe", bytes);
    const auto loaded = Analyze(bytes);
    const std::string rule = YaraRule(kSampleHash, loaded.entries).value();
    const PathText ruleFile = dir.WriteBytes(std::string(c.name) + ".yar", {rule.begin(), rule.end()});

    // Warnings (a rule of thousands of strings slows a scan) are allowed; errors are not.
    const auto [status, found] = RunYara("-w " + Quoted(ruleFile) + " " + Quoted(image));
    EXPECT_EQ(status, 0) << found;
    EXPECT_EQ(found, "vb6_declares_" + std::string(kSampleHash) + " " + std::filesystem::path(image).string() + "\n");
    for (const PathText& stranger : {other, notPePath}) {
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
      {{{"x.ocx", "Foo"}}, {{"x.dll", "Foo"}}, {{"x", "Foo"}}, {{"X.SYS", "foo"}}},
  };
  int written = 0;
  for (const auto& group : groups) {
    std::vector<PathText> images;
    std::optional<std::string> hash;
    std::optional<std::string> rule;
    for (const auto& declares : group) {
      const std::vector<std::uint8_t> bytes = BuildVbImage(Declaring(declares)).bytes;
      images.push_back(dir.WriteBytes("image" + std::to_string(written++) + ".exe", bytes));
      const auto loaded = Analyze(bytes);
      const std::optional<std::string> own = scan::DeclareHash(loaded.entries);
      ASSERT_TRUE(own);
      if (!hash) {
        hash = own;
        rule = YaraRule(*hash, loaded.entries);
      }
      EXPECT_EQ(own, hash) << "the group's images share a declare hash";
    }
    ASSERT_TRUE(rule);
    const PathText ruleFile = dir.WriteBytes("group" + std::to_string(written) + ".yar", {rule->begin(), rule->end()});
    for (const PathText& image : images) {
      const auto [status, found] = RunYara("-w " + Quoted(ruleFile) + " " + Quoted(image));
      EXPECT_EQ(status, 0) << found;
      EXPECT_EQ(found, "vb6_declares_" + *hash + " " + std::filesystem::path(image).string() + "\n") << *rule;
    }
  }
}
#endif

}  // namespace
}  // namespace brasq::record
