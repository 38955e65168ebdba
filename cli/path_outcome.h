#pragma once
// What the run needs to know of a record before its text.
#include <string>

#include "analysis/load_result.h"

namespace brasq::cli {

struct PathOutcome {
  LoadStatus status = LoadStatus::Loaded;
  std::string path;       // UTF-8, as the record shows it
  std::string errorLine;  // the line for standard error, or empty
  std::string declareHash;  // when the format shows it and the load has rows
};

}  // namespace brasq::cli
