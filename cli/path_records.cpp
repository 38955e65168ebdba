/*
 * Turns one run path into a scanner input and writes each record the scanner visits. Make picks
 * the source from the path's flags in a fixed order: unreadable folder, too-long line, standard
 * input, a file inside a walked folder, or a path opened by name. It keeps the output for Visit.
 * For each record, Visit fills the one reused outcome, opens it on the sink, writes head, rows and
 * tail, spilling as the text grows, then closes it; any false ends the scan.
 */
#include "cli/path_records.h"

#include "cli/path_to_open.h"
#include "platform/path_utf8.h"
#include "scan/declare_hash.h"
#include "scan/folder_walk.h"

namespace brasq::cli {
namespace {

// Why a list line was not opened as a path.
LoadReason TooLongForAPath() {
  return {ReasonCode::PathTooLong,
          "the list line is longer than the longest path the system accepts (" + LongestPathText() + ")"};
}

}  // namespace

bool PathRecords::Make(const RunPath& path, RecordOutput output) {
  output_ = &output;
  memberSeen_ = false;
  scan::Input input{path.path, LoadReason{}};
  // Set only for the path's own opening: a path the system takes as given.
  PathText toOpen;
  if (path.folderError) {
    // The files it holds go unlisted: the folder gets a record of its own.
    input.source = scan::FolderUnreadable(path.folderError);
  } else if (path.tooLong) {
    input.source = TooLongForAPath();
    input.cutShort = true;
  } else if (path.standardInput) {
    if (std::optional<LoadReason> unread = input_.Read(standardInput_, kLargestInputImage)) {
      input.source = std::move(*unread);
    } else {
      input.source = input_.Bytes();
    }
  } else if (path.folder) {
    input.source = scan::FileInFolder{path.folder.get(), path.name};
  } else {
    toOpen = PathToOpen(path.path);
    input.source = PathView(toOpen);
  }
  return scanner_.Scan(input, *this);
}

bool PathRecords::Visit(const scan::Record& record) {
  const LoadResult& result = record.result;
  outcome_.path.assign(record.path);
  outcome_.status = result.status;
  outcome_.key = format_.Key(record);
  outcome_.declareSet.assign(record.declareSet.value_or(std::string_view()));
  if (result.IsLoaded()) {
    outcome_.errorLine.clear();
  } else {
    outcome_.errorLine = outcome_.path + ": " + std::string(record.message) + " (" +
                         std::string(ReasonCodeName(result.reason->code)) + ": " + result.reason->detail + ")";
  }
  if (summarize_) {
    RecordFacts& facts = outcome_.facts;
    facts.reason = result.reason ? std::optional(result.reason->code) : std::nullopt;
    facts.member = record.member.IsMember();
    // Only the first member record of a path marks firstOfArchive: memberSeen_ is cleared in Make
    // and stays set once a member is seen.
    facts.firstOfArchive = facts.member && !memberSeen_;
    memberSeen_ = memberSeen_ || facts.member;
    GatherDeclaredNames(result.declares, facts);
    facts.rules.clear();
    for (const capabilities::Capability& fired : record.capabilities.found) AppendName(facts.rules, fired.rule->name);
  }
  RecordOutput& output = *output_;
  output.sink.Open(outcome_);
  std::string& text = output.text;
  format_.Head(text, record);
  for (std::size_t row = 0; row < result.declares.size(); ++row) {
    // Counting from one reads stop at the end of each full group of scan::kRowsBetweenStops rows,
    // not on every row.
    if ((row + 1) % scan::kRowsBetweenStops == 0 && Stopped()) return false;
    format_.Row(text, record, row);
    if (text.size() >= output.spillAt && !output.sink.Spill(text)) return false;
  }
  format_.Tail(text, record);
  // Close receives the tail still held in text, and its answer is the scan's answer.
  return output.sink.Close(outcome_, text);
}

}  // namespace brasq::cli
