// The run's summary as a unit: the names a record counts, the bounded counting
// of the most frequent keys, and the text and JSON of a known mix of records,
// also past the bounds where counts become estimates.
#include "cli/run_summary.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "record/name_spelling.h"
#include "scan/declare_hash.h"
#include "scan/declare_set.h"

namespace brasq::cli {
namespace {

// The names of a NUL-ended list, for comparing.
std::vector<std::string> Names(std::string_view joined) {
  std::vector<std::string> names;
  ForEachName(joined, [&](std::string_view name) { names.emplace_back(name); });
  return names;
}

struct GatherCase {
  const char* name;
  std::vector<Declare> declares;
  std::vector<std::string> functions;
  std::vector<std::string> libraries;
};

std::string AsRecordsSpell(std::string_view stored) {
  std::string text;
  record::NameSpelling::Plain().Append(text, stored);
  return text;
}

TEST(RecordFactsTest, EachNameCountsOnceARecordLibrariesFoldedFunctionsAsStored) {
  const std::string longName(300, 'F');
  const std::string otherLongName = std::string(256, 'F') + "G";
  const std::string cutName = std::string(256, 'F') + "\u2026";
  const GatherCase cases[] = {
      {"library spellings fold together; functions keep their case",
       {{"Sleep", "KERNEL32"}, {"sleep", "kernel32.dll"}, {"Sleep", "Kernel32.DLL"}, {"GetTickCount", "user32.dll"}},
       {"Sleep", "sleep", "GetTickCount"},
       {"kernel32", "user32"}},
      {"only a final .dll goes, once", {{"A", "x.ocx"}, {"B", "y.dll.dll"}, {"C", "z.dllx"}}, {"A", "B", "C"},
       {"x.ocx", "y.dll", "z.dllx"}},
      // As the records spell them: "Fé" where the ANSI code page is 1252, "F?"
      // where a lone 0xE9 is half a character (936).
      {"high bytes become UTF-8 through the code page", {{"F\xE9", "l\xE9"}}, {AsRecordsSpell("F\xE9")},
       {AsRecordsSpell("l\xE9")}},
      {"long names count by their first 256 bytes, marked as cut",
       {{longName, longName}, {otherLongName, "k"}, {std::string_view(longName).substr(0, 256), "k"}},
       {cutName, std::string(256, 'F')},
       {std::string(256, 'f') + "\u2026", "k"}},
      {"no declares", {}, {}, {}},
  };
  for (const GatherCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordFacts facts;
    facts.functions = "left from the record before";
    GatherDeclaredNames(c.declares, facts);
    EXPECT_EQ(Names(facts.functions), c.functions);
    EXPECT_EQ(Names(facts.libraries), c.libraries);
  }
}

TEST(TopCountsTest, CountsExactlyWhileEveryKeyFits) {
  TopCounts counts(4);
  for (const char* key : {"b", "a", "b", "c", "a", "b", "d"}) counts.Add(key);
  EXPECT_TRUE(counts.Exact());
  std::vector<std::pair<std::string, std::uint64_t>> top;
  for (const std::size_t slot : counts.Top(3)) top.emplace_back(counts.At(slot).key, counts.At(slot).count);
  // Equal counts in the order the keys came.
  EXPECT_EQ(top, (std::vector<std::pair<std::string, std::uint64_t>>{{"b", 3}, {"a", 2}, {"c", 1}}));
}

// A skewed stream of far more keys than are tracked: every count is at most its
// overcount above the truth and never below it, and every key seen more than
// (all counts) / capacity times is tracked.
TEST(TopCountsTest, PastItsCapacityCountsAreBoundedEstimatesAndFrequentKeysStay) {
  constexpr std::size_t kCapacity = 64;
  TopCounts counts(kCapacity);
  std::map<std::string, std::uint64_t> truth;
  std::mt19937 random(12345);
  std::geometric_distribution<int> skewed(0.05);
  constexpr int kAdds = 50'000;
  for (int i = 0; i < kAdds; ++i) {
    const std::string key = "k" + std::to_string(skewed(random));
    ++truth[key];
    const TopCounts::Counted counted = counts.Add(key);
    ASSERT_EQ(counts.At(counted.slot).key, key);
  }
  ASSERT_GT(truth.size(), kCapacity);
  EXPECT_FALSE(counts.Exact());
  EXPECT_EQ(counts.Tracked(), kCapacity);
  std::map<std::string, const TopCounts::Entry*> tracked;
  for (std::size_t slot = 0; slot < counts.Tracked(); ++slot) tracked[counts.At(slot).key] = &counts.At(slot);
  for (const auto& [key, count] : truth) {
    SCOPED_TRACE(key);
    const auto found = tracked.find(key);
    if (found == tracked.end()) {
      EXPECT_LE(count, kAdds / kCapacity) << "a frequent key was dropped";
      continue;
    }
    EXPECT_GE(found->second->count, count);
    EXPECT_LE(found->second->count - found->second->overcount, count);
  }
  // The most frequent key comes first, its count exact.
  const TopCounts::Entry& first = counts.At(counts.Top(1).front());
  EXPECT_EQ(first.key, "k0");
  EXPECT_EQ(first.count, truth["k0"]);
  EXPECT_EQ(first.overcount, 0u);
}

// A record as the record maker describes it for the summary.
PathOutcome Record(std::string path, LoadStatus status, std::optional<ReasonCode> reason,
                   std::vector<Declare> declares = {}, bool member = false) {
  PathOutcome outcome;
  outcome.status = status;
  outcome.path = std::move(path);
  outcome.facts.reason = reason;
  outcome.facts.member = member;
  outcome.declareSet = scan::DeclareSet(declares).value_or(std::string());
  GatherDeclaredNames(declares, outcome.facts);
  return outcome;
}

PathOutcome Loaded(std::string path, std::vector<Declare> declares, bool member = false) {
  return Record(std::move(path), LoadStatus::Loaded, std::nullopt, std::move(declares), member);
}

PathOutcome FirstOfArchive(PathOutcome outcome) {
  outcome.facts.firstOfArchive = true;
  return outcome;
}

const std::vector<Declare> kBeeps = {{"Beep", "kernel32.dll"}, {"MessageBeep", "USER32.DLL"}};
const std::vector<Declare> kSleeps = {{"Sleep", "Kernel32.dll"}, {"Sleep", "kernel32"}};

// Files and members, loaded, rejected and failed, two of them sharing a
// declare hash with a member.
std::vector<PathOutcome> KnownMix() {
  return {
      Loaded("a.exe", kBeeps),
      Record("notes.txt", LoadStatus::Rejected, ReasonCode::NoMz),
      Loaded("b.exe", kBeeps),
      Record("missing.exe", LoadStatus::Error, ReasonCode::NotFound),
      FirstOfArchive(Loaded("z.zip!c.exe", kBeeps, true)),
      Record("z.zip!d.txt", LoadStatus::Rejected, ReasonCode::NoMz, {}, true),
      Record("gone.exe", LoadStatus::Error, ReasonCode::NotFound),
      Record("z.zip!e.exe", LoadStatus::Error, ReasonCode::ArchivePassword, {}, true),
      Loaded("empty.exe", {}),
      Loaded("s.exe", kSleeps),
  };
}

TEST(RunSummaryTest, CountsAKnownMixInTextAndJson) {
  RunSummary summary;
  for (const PathOutcome& record : KnownMix()) summary.Add(record);
  const std::string beeps = *scan::DeclareSet(kBeeps);
  const std::string sleeps = *scan::DeclareSet(kSleeps);
  EXPECT_EQ(summary.Text(),
            "Summary: 10 records (7 files, 3 archive members of 1 archive)\n"
            "Status: 5 ok, 2 rejected, 3 error\n"
            "Reasons:\n"
            "       2  no-mz\n"
            "       2  not-found\n"
            "       1  archive-password\n"
            "Declare sets (2 distinct in 4 records with declares):\n"
            "       3  " +
                beeps +
                "  a.exe\n"
                "                                            b.exe\n"
                "                                            z.zip!c.exe\n"
                "       1  " +
                sleeps +
                "  s.exe\n"
                "Functions declared in the most records (3 distinct):\n"
                "       3  Beep\n"
                "       3  MessageBeep\n"
                "       1  Sleep\n"
                "Libraries declared in the most records (2 distinct):\n"
                "       4  kernel32\n"
                "       3  user32\n");
  EXPECT_EQ(summary.Json(),
            "{\"records\":10,\"files\":7,\"members\":3,\"archives\":1,\"status\":{\"ok\":5,\"rejected\":2,\"error\":3},"
            "\"reasons\":{\"no-mz\":2,\"not-found\":2,\"archive-password\":1},"
            "\"declare_sets\":{\"records\":4,\"distinct\":2,\"exact\":true,\"groups\":["
            "{\"declset\":\"" +
                beeps +
                "\",\"count\":3,\"paths\":[\"a.exe\",\"b.exe\",\"z.zip!c.exe\"]},"
                "{\"declset\":\"" +
                sleeps +
                "\",\"count\":1,\"paths\":[\"s.exe\"]}]},"
                "\"functions\":{\"distinct\":3,\"exact\":true,\"top\":[{\"name\":\"Beep\",\"count\":3},"
                "{\"name\":\"MessageBeep\",\"count\":3},{\"name\":\"Sleep\",\"count\":1}]},"
                "\"libraries\":{\"distinct\":2,\"exact\":true,\"top\":[{\"name\":\"kernel32\",\"count\":4},"
                "{\"name\":\"user32\",\"count\":3}]}}\n");
}

// Records are grouped by the set they declare: another order of one set, a
// declare twice or in other cases, is one group, which the declare hash would
// have split in three.
TEST(RunSummaryTest, OneSetInAnyOrderIsOneGroup) {
  const std::vector<Declare> reordered = {
      {"messagebeep", "user32.dll"}, {"Beep", "KERNEL32.DLL"}, {"Beep", "kernel32.dll"}};
  ASSERT_NE(scan::DeclareHash(reordered), scan::DeclareHash(kBeeps));
  RunSummary summary;
  summary.Add(Loaded("a.exe", kBeeps));
  summary.Add(Loaded("r.exe", reordered));
  summary.Add(Loaded("s.exe", kSleeps));
  EXPECT_NE(summary.Text().find("Declare sets (2 distinct in 3 records with declares):\n"
                                "       2  " +
                                *scan::DeclareSet(kBeeps) + "  a.exe\n" + std::string(44, ' ') + "r.exe\n"),
            std::string::npos)
      << summary.Text();
}

TEST(RunSummaryTest, AnEmptyRunSaysSo) {
  const RunSummary summary;
  EXPECT_EQ(summary.Text(),
            "Summary: 0 records (0 files, 0 archive members)\n"
            "Status: 0 ok, 0 rejected, 0 error\n"
            "Reasons: none\n"
            "Declare sets: none\n"
            "Functions: none\n"
            "Libraries: none\n");
  EXPECT_EQ(summary.Json(),
            "{\"records\":0,\"files\":0,\"members\":0,\"archives\":0,\"status\":{\"ok\":0,\"rejected\":0,\"error\":0},"
            "\"reasons\":{},\"declare_sets\":{\"records\":0,\"distinct\":0,\"exact\":true,\"groups\":[]},"
            "\"functions\":{\"distinct\":0,\"exact\":true,\"top\":[]},"
            "\"libraries\":{\"distinct\":0,\"exact\":true,\"top\":[]}}\n");
}

// A hash keeps its first five paths, cut where very long, and counts the rest;
// paths and names are escaped for a terminal in the text and for JSON in JSON.
TEST(RunSummaryTest, AHashKeepsItsFirstPathsAndEscapesThem) {
  RunSummary summary;
  // "é" (two bytes) straddles the cut at byte 1024.
  const std::string longPath = std::string(1023, 'p') + "\u00E9tail";
  summary.Add(Loaded(longPath, kBeeps));
  summary.Add(Loaded("tab\there.exe", {{"Evil\x1b[2J", "a\"b"}}));
  for (int i = 0; i < 6; ++i) summary.Add(Loaded(std::to_string(i) + "\n.exe", kBeeps));

  const std::string text = summary.Text();
  const std::string hash = *scan::DeclareSet(kBeeps);
  const std::string column(44, ' ');
  EXPECT_NE(text.find("       7  " + hash + "  " + std::string(1023, 'p') + "\u2026\n" + column + "0\\n.exe\n" +
                      column + "1\\n.exe\n" + column + "2\\n.exe\n" + column + "3\\n.exe\n" + column + "(2 more)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  tab\\there.exe\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Evil\\x1b[2J\n"), std::string::npos) << text;

  const std::string json = summary.Json();
  EXPECT_NE(json.find("\"count\":7,\"paths\":[\"" + std::string(1023, 'p') +
                      "\u2026\",\"0\\n.exe\",\"1\\n.exe\",\"2\\n.exe\",\"3\\n.exe\"]}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("{\"name\":\"Evil\\u001b[2J\",\"count\":1}"), std::string::npos) << json;
  EXPECT_NE(json.find("{\"name\":\"a\\\"b\",\"count\":1}"), std::string::npos) << json;
}

// More distinct hashes and names than are tracked: the summary says its counts
// are estimates, marks those that may be high, and still finds the hash and
// the function that every tenth record has, counted exactly.
TEST(RunSummaryTest, PastItsBoundsTheSummaryMarksItsEstimates) {
  RunSummary summary;
  const std::size_t records = kTrackedNames + 200;
  std::vector<std::string> names(records);
  for (std::size_t i = 0; i < records; ++i) {
    names[i] = "F" + std::to_string(i);
    summary.Add(Loaded("u" + std::to_string(i), {{names[i], "k"}}));
    if (i % 10 == 0) summary.Add(Loaded("common" + std::to_string(i), kBeeps));
  }
  const std::size_t common = (records + 9) / 10;
  const std::string text = summary.Text();
  EXPECT_NE(text.find("Declare sets (over 1024 distinct in " + std::to_string(records + common) +
                      " records with declares; ~ marks a count that may be high):\n     " + std::to_string(common) +
                      "  " + *scan::DeclareSet(kBeeps) + "  common0\n"),
            std::string::npos)
      << text.substr(0, 2000);
  EXPECT_NE(text.find("Functions declared in the most records (over 4096 distinct; ~ marks a count that may be high):\n"
                      "     " + std::to_string(common) + "  Beep\n"),
            std::string::npos)
      << text.substr(0, 4000);
  EXPECT_NE(text.find("~2  F"), std::string::npos) << "an estimated count is marked";

  const std::string json = summary.Json();
  EXPECT_NE(json.find("\"declare_sets\":{\"records\":" + std::to_string(records + common) +
                      ",\"distinct\":1024,\"exact\":false,\"groups\":[{\"declset\":\"" + *scan::DeclareSet(kBeeps) +
                      "\",\"count\":" + std::to_string(common) + ",\"paths\":"),
            std::string::npos);
  EXPECT_NE(json.find("\"functions\":{\"distinct\":4096,\"exact\":false,\"top\":[{\"name\":\"Beep\",\"count\":" +
                      std::to_string(common) + "},"),
            std::string::npos);
  EXPECT_NE(json.find(",\"overcount\":1}"), std::string::npos);
  // Libraries are two: exact.
  EXPECT_NE(json.find("\"libraries\":{\"distinct\":3,\"exact\":true,\"top\":[{\"name\":\"k\",\"count\":" +
                      std::to_string(records) + "}"),
            std::string::npos);
}

// With capabilities matched, each rule's records; without, no such section.
TEST(RunSummaryTest, CapabilityRulesAreCountedWhenAsked) {
  std::vector<PathOutcome> records = {Loaded("a.exe", kBeeps), Loaded("b.exe", kSleeps), Loaded("c.exe", kBeeps)};
  AppendName(records[0].facts.rules, "beeps");
  AppendName(records[0].facts.rules, "sleeps\n");
  AppendName(records[2].facts.rules, "beeps");
  RunSummary withRules(/*countsRules=*/true);
  RunSummary without;
  for (const PathOutcome& record : records) {
    withRules.Add(record);
    without.Add(record);
  }
  const std::string text = withRules.Text();
  EXPECT_TRUE(text.ends_with("Capabilities (records matching each rule):\n"
                             "       2  beeps\n"
                             "       1  sleeps\\n\n"))
      << text;
  EXPECT_TRUE(withRules.Json().ends_with(",\"capabilities\":{\"beeps\":2,\"sleeps\\n\":1}}\n")) << withRules.Json();
  EXPECT_EQ(without.Text().find("Capabilities"), std::string::npos);
  EXPECT_EQ(without.Json().find("capabilities"), std::string::npos);

  RunSummary noneMatched(/*countsRules=*/true);
  noneMatched.Add(Loaded("a.exe", kBeeps));
  EXPECT_TRUE(noneMatched.Text().ends_with("Capabilities: none matched\n"));
  EXPECT_TRUE(noneMatched.Json().ends_with(",\"capabilities\":{}}\n"));
}

}  // namespace
}  // namespace brasq::cli
