#pragma once
// What the run needs to know of a record before its text.
#include <string>

#include "analysis/load_result.h"
#include "cli/record_facts.h"

namespace brasq::cli {

struct PathOutcome {
  LoadStatus status = LoadStatus::Loaded;
  std::string path;       // UTF-8, as the record shows it
  std::string errorLine;  // the line for standard error, or empty
  std::string key;        // what the format's document tells it apart by, or empty
  // When the format shows it or the summary counts it, and the load has rows.
  std::string declareSet;
  RecordFacts facts;        // gathered only for a run's summary
};

}  // namespace brasq::cli
