#pragma once
// How each input is scanned: every option of a load that a front end offers is
// one field here, so the command line and the Python module take it alike.
#include <optional>

#include "archives/archive_options.h"
#include "capabilities/rule_set.h"

namespace brasq::scan {

struct ScanOptions {
  // With them, content that is an archive gives a record for each of its
  // members, loaded from memory; without, every input is loaded as one image.
  std::optional<archives::ArchiveOptions> archives;
  // Whether each record has the MD5, SHA-1 and SHA-256 of the bytes loaded,
  // which reads every byte of each input.
  bool digests = false;
  // When given, matched against each load: the record has the capabilities
  // found and the rows that took part in each. The set outlives the scanner.
  const capabilities::RuleSet* rules = nullptr;
  // Whether the declare hash and the declare set hash are worked out with each
  // load (a format that shows them, a summary that counts them, workers that
  // spare the caller's thread).
  bool declareHash = false;
  // Whether each loaded record has its project's facts (names, objects,
  // components; `--project`). Off by default: they cost reads of structures
  // the declare table does not need. Rules that name a component read the
  // components for their match whatever this says.
  bool project = false;
};

}  // namespace brasq::scan
