/*
 * Gathers a run's records into bounded tallies and renders them as text or as one JSON object. Add
 * folds each record into plain totals, feeds its declare set hash and its function and library
 * names into TopCounts, and keeps the first paths seen for each hash slot in setPaths_, a vector
 * indexed by the slot numbers sets_ hands back. Text and Json only read that state, so they can be
 * called at any point, and they show what has been added so far.
 */
#include "cli/run_summary.h"

#include <algorithm>
#include <string_view>

#include "scan/record.h"
#include "record/json_text.h"
#include "record/record_format.h"
#include "record/visible_text.h"

namespace brasq::cli {
namespace {

// Both renderers depend on this order: Text ends the Status line after Error, the last entry, and
// Json puts a comma before every status but Loaded, the first.
constexpr LoadStatus kStatuses[] = {LoadStatus::Loaded, LoadStatus::Rejected, LoadStatus::Error};
// The text's count column, and where a declare set hash's paths start.
constexpr std::size_t kCountWidth = 8;
// With counts in 8 columns, two spaces, 32 columns of hash and two more spaces, a set's later
// paths start at column 44, under its first path.
constexpr std::size_t kPathColumn = kCountWidth + 2 + 32 + 2;

// A path as a declare set hash keeps it: cut, where it is very long, at the start
// of a UTF-8 character.
std::string KeptPath(std::string_view path) {
  // A path of exactly kLongestKeptPath bytes is kept whole.
  if (path.size() <= kLongestKeptPath) return std::string(path);
  std::size_t end = kLongestKeptPath;
  while (end > 0 && (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80) --end;
  return std::string(path.substr(0, end)) + std::string(scan::kCutShort);
}

std::string Counted(std::uint64_t count, std::string_view noun) {
  // Only a count of exactly one drops the plural: "1 record", "0 records", "2 records".
  return std::to_string(count) + ' ' + std::string(noun) + (count == 1 ? "" : "s");
}

// A count in the text's column: "~" marks one that may be high.
void AppendCount(std::string& out, std::uint64_t count, bool estimated = false) {
  const std::string shown = (estimated ? "~" : "") + std::to_string(count);
  // Right-aligns within kCountWidth columns; the min means a wider number gets no padding rather
  // than an underflowed size. An estimated 42 shows as "~42" after five spaces.
  out.append(kCountWidth - std::min(kCountWidth, shown.size()), ' ');
  out += shown;
  out += "  ";
}

void AppendCount(std::string& out, const TopCounts::Entry& entry) {
  // An entry counts as an estimate exactly when TopCounts reports a possible overcount for it.
  AppendCount(out, entry.count, entry.overcount > 0);
}

// "N distinct" for a heading, or how many at least, when counts are estimated.
std::string Distinct(const TopCounts& counts) {
  return (counts.Exact() ? "" : "over ") + std::to_string(counts.Tracked()) + " distinct";
}

// The end of a heading, which says when its counts are estimates.
std::string_view Estimates(const TopCounts& counts) {
  return counts.Exact() ? "" : "; ~ marks a count that may be high";
}

// The text section of the names declared in the most records.
void AppendNames(std::string& out, std::string_view heading, const TopCounts& names) {
  out += heading;
  // Nothing counted gives one line, such as "Functions: none".
  if (names.Tracked() == 0) {
    out += ": none\n";
    return;
  }
  out += " declared in the most records (" + Distinct(names) + std::string(Estimates(names)) + "):\n";
  for (const std::size_t slot : names.Top(kSummaryShown)) {
    AppendCount(out, names.At(slot));
    out += record::VisibleUtf8(names.At(slot).key);
    out += '\n';
  }
}

// A JSON count, with how much it may be high when it is an estimate.
void AppendJsonCount(std::string& out, const TopCounts::Entry& entry) {
  out += ",\"count\":" + std::to_string(entry.count);
  // The key appears only for a possibly high count, so exact entries carry just "count".
  if (entry.overcount > 0) out += ",\"overcount\":" + std::to_string(entry.overcount);
}

void AppendJsonTally(std::string& out, const TopCounts& counts) {
  out += "\"distinct\":" + std::to_string(counts.Tracked()) + ",\"exact\":" + (counts.Exact() ? "true" : "false");
}

void AppendJsonNames(std::string& out, const TopCounts& names) {
  out += '{';
  AppendJsonTally(out, names);
  out += ",\"top\":[";
  bool first = true;
  for (const std::size_t slot : names.Top(kSummaryShown)) {
    out += first ? "{\"name\":" : ",{\"name\":";
    first = false;
    record::AppendJsonString(out, names.At(slot).key);
    AppendJsonCount(out, names.At(slot));
    out += '}';
  }
  out += "]}";
}

}  // namespace

RunSummary::RunSummary(bool countsRules) : countsRules_(countsRules) {}

void RunSummary::Add(const PathOutcome& record) {
  const RecordFacts& facts = record.facts;
  ++totals_.records;
  if (facts.member) ++totals_.members;
  if (facts.firstOfArchive) ++totals_.archives;
  // byStatus and byReason are indexed by each enum's numeric value.
  ++totals_.byStatus[static_cast<std::size_t>(record.status)];
  if (facts.reason) ++totals_.byReason[static_cast<std::size_t>(*facts.reason)];
  if (!record.declareSet.empty()) {
    ++totals_.hashed;
    // When `fresh` is set, this slot now holds a key it did not hold before, so paths left from an
    // earlier key are dropped before this record's path is kept.
    const TopCounts::Counted counted = sets_.Add(record.declareSet);
    if (counted.slot >= setPaths_.size()) setPaths_.resize(counted.slot + 1);
    std::vector<std::string>& paths = setPaths_[counted.slot];
    if (counted.fresh) paths.clear();
    // Only the first kPathsPerSet paths with a hash are kept; later records still raise its count.
    if (paths.size() < kPathsPerSet) paths.push_back(KeptPath(record.path));
  }
  ForEachName(facts.functions, [this](std::string_view name) { functions_.Add(name); });
  ForEachName(facts.libraries, [this](std::string_view name) { libraries_.Add(name); });
  if (countsRules_) {
    // Rules are counted exactly; the transparent comparator lets find take the name without
    // building a string, so only a rule's first match allocates.
    ForEachName(facts.rules, [this](std::string_view rule) {
      auto found = rules_.find(rule);
      if (found == rules_.end()) found = rules_.emplace(rule, 0).first;
      ++found->second;
    });
  }
}

std::string RunSummary::Text() const {
  // Files are the records that are not archive members.
  std::string out = "Summary: " + Counted(totals_.records, "record") + " (" +
                    Counted(totals_.records - totals_.members, "file") + ", " +
                    Counted(totals_.members, "archive member") +
                    (totals_.archives > 0 ? " of " + Counted(totals_.archives, "archive") : std::string()) + ")\n";
  out += "Status:";
  for (const LoadStatus status : kStatuses) {
    out += ' ' + std::to_string(totals_.byStatus[static_cast<std::size_t>(status)]) + ' ' +
           std::string(record::StatusName(status)) + (status == LoadStatus::Error ? "\n" : ",");
  }

  std::vector<ReasonCode> reasons;
  for (std::size_t code = 0; code < totals_.byReason.size(); ++code) {
    if (totals_.byReason[code] > 0) reasons.push_back(static_cast<ReasonCode>(code));
  }
  // Largest counts first; the stable sort keeps reasons with equal counts in code order.
  std::ranges::stable_sort(reasons, [this](ReasonCode a, ReasonCode b) {
    return totals_.byReason[static_cast<std::size_t>(a)] > totals_.byReason[static_cast<std::size_t>(b)];
  });
  out += reasons.empty() ? "Reasons: none\n" : "Reasons:\n";
  for (const ReasonCode code : reasons) {
    AppendCount(out, totals_.byReason[static_cast<std::size_t>(code)]);
    out += ReasonCodeName(code);
    out += '\n';
  }

  if (sets_.Tracked() == 0) {
    out += "Declare sets: none\n";
  } else {
    out += "Declare sets (" + Distinct(sets_) + " in " + Counted(totals_.hashed, "record") + " with declares" +
           std::string(Estimates(sets_)) + "):\n";
    for (const std::size_t slot : sets_.Top(kSummaryShown)) {
      const TopCounts::Entry& entry = sets_.At(slot);
      AppendCount(out, entry);
      out += entry.key;
      const std::vector<std::string>& paths = setPaths_[slot];
      for (std::size_t i = 0; i < paths.size(); ++i) {
        // The first path follows its hash two spaces along; each later path is indented to
        // kPathColumn, under the first.
        out.append(i == 0 ? 2 : kPathColumn, ' ');
        out += record::VisibleUtf8(paths[i]);
        out += '\n';
      }
      // Paths not listed are counted: a count of 8 with 5 kept paths ends with "(3 more)", with
      // "~" when the count is an estimate.
      if (entry.count > paths.size()) {
        out.append(kPathColumn, ' ');
        out += "(" + std::string(entry.overcount > 0 ? "~" : "") + std::to_string(entry.count - paths.size()) +
               " more)\n";
      }
    }
  }

  AppendNames(out, "Functions", functions_);
  AppendNames(out, "Libraries", libraries_);
  if (countsRules_) {
    out += rules_.empty() ? "Capabilities: none matched\n" : "Capabilities (records matching each rule):\n";
    // Rules are listed in the map's name order, not by count.
    for (const auto& [rule, count] : rules_) {
      AppendCount(out, count);
      out += record::VisibleUtf8(rule);
      out += '\n';
    }
  }
  return out;
}

std::string RunSummary::Json() const {
  // Totals are always present as numbers, archives included even when zero; reasons with no
  // records are left out below.
  std::string out = "{\"records\":" + std::to_string(totals_.records) +
                    ",\"files\":" + std::to_string(totals_.records - totals_.members) +
                    ",\"members\":" + std::to_string(totals_.members) +
                    ",\"archives\":" + std::to_string(totals_.archives) + ",\"status\":{";
  for (const LoadStatus status : kStatuses) {
    if (status != LoadStatus::Loaded) out += ',';
    record::AppendJsonString(out, record::StatusName(status));
    out += ':' + std::to_string(totals_.byStatus[static_cast<std::size_t>(status)]);
  }
  out += "},\"reasons\":{";
  bool first = true;
  for (std::size_t code = 0; code < totals_.byReason.size(); ++code) {
    if (totals_.byReason[code] == 0) continue;
    if (!first) out += ',';
    first = false;
    record::AppendJsonString(out, ReasonCodeName(static_cast<ReasonCode>(code)));
    out += ':' + std::to_string(totals_.byReason[code]);
  }

  out += "},\"declare_sets\":{\"records\":" + std::to_string(totals_.hashed) + ',';
  AppendJsonTally(out, sets_);
  out += ",\"groups\":[";
  first = true;
  // Groups use the same slots and order as the text, each with its kept paths in the order they
  // were seen.
  for (const std::size_t slot : sets_.Top(kSummaryShown)) {
    out += first ? "{\"declset\":" : ",{\"declset\":";
    first = false;
    record::AppendJsonString(out, sets_.At(slot).key);
    AppendJsonCount(out, sets_.At(slot));
    out += ",\"paths\":[";
    for (const std::string& path : setPaths_[slot]) {
      // A comparison of addresses picks out the first kept path, which gets no comma before it.
      if (&path != &setPaths_[slot].front()) out += ',';
      record::AppendJsonString(out, path);
    }
    out += "]}";
  }
  out += "]},\"functions\":";
  AppendJsonNames(out, functions_);
  out += ",\"libraries\":";
  AppendJsonNames(out, libraries_);
  // The capabilities key appears only when rules are counted, so its absence differs from an empty
  // object.
  if (countsRules_) {
    out += ",\"capabilities\":{";
    first = true;
    for (const auto& [rule, count] : rules_) {
      if (!first) out += ',';
      first = false;
      record::AppendJsonString(out, rule);
      out += ':' + std::to_string(count);
    }
    out += '}';
  }
  out += "}\n";
  return out;
}

}  // namespace brasq::cli
