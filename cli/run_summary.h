#pragma once
// What a run came to, for --summary and --summary-file: the records by status
// and by reason, files and archive members, the records that share a declare
// set hash, the functions and libraries declared in the most records and, with
// capabilities, the records matching each rule. Records are added in input
// order, so the summary of a run is the same whatever its --jobs.
//
// Memory is bounded whatever the number of records: the declare set hashes,
// the functions and the libraries are each counted in a TopCounts of fixed size
// (exact until that many distinct keys have been seen, then estimated), a hash
// keeps the first few paths that have it, and names and paths are kept cut to
// a fixed length. Rules are few (those of the rule set) and counted exactly.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "analysis/load_result.h"
#include "cli/path_outcome.h"
#include "cli/top_counts.h"

namespace brasq::cli {

// Declare set hashes and names shown, the largest counts first.
inline constexpr std::size_t kSummaryShown = 20;
// Paths kept for each declare set hash.
inline constexpr std::size_t kPathsPerSet = 5;
// Distinct declare set hashes, and distinct function and library names, counted
// exactly; past that, counts are estimated (see TopCounts).
inline constexpr std::size_t kTrackedSets = 1024;
inline constexpr std::size_t kTrackedNames = 4096;
// A kept path longer than this many bytes is cut, followed by "…".
inline constexpr std::size_t kLongestKeptPath = 1024;

class RunSummary {
 public:
  // With `countsRules`, the summary has the records matching each capability rule.
  explicit RunSummary(bool countsRules = false);

  // One record, with its facts gathered (see RecordFacts).
  void Add(const PathOutcome& record);

  // For standard error: lines of UTF-8, their control characters escaped.
  std::string Text() const;
  // One JSON object and a newline.
  std::string Json() const;

 private:
  struct Totals {
    std::uint64_t records = 0;
    std::uint64_t members = 0;
    std::uint64_t archives = 0;  // inputs that gave members
    std::array<std::uint64_t, 3> byStatus{};  // by LoadStatus
    std::array<std::uint64_t, static_cast<std::size_t>(kLastReasonCode) + 1> byReason{};
    std::uint64_t hashed = 0;  // records with a declare set hash
  };

  bool countsRules_;
  Totals totals_;
  TopCounts sets_{kTrackedSets};
  std::vector<std::vector<std::string>> setPaths_;  // by slot of sets_
  TopCounts functions_{kTrackedNames};
  TopCounts libraries_{kTrackedNames};
  std::map<std::string, std::uint64_t, std::less<>> rules_;
};

}  // namespace brasq::cli
