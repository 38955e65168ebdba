#pragma once
// The analysis state that a front end shows, and the one road by which a file
// reaches it.
#include <optional>

#include "analysis/api_entry.h"
#include "analysis/cls_file.h"
#include "analysis/image_file.h"
#include "analysis/load_outcome.h"
#include "analysis/name_pool.h"
#include "platform/path_text.h"

namespace brasq {

class AnalysisState {
 public:
  // Strips the double quotes from `path`, opens the file once, validates it and
  // lists its declared functions. After a load that did not succeed the list
  // and the path are as they were for a front end (only a loaded outcome is
  // shown). The reader is kept for the next load.
  LoadOutcome LoadAPIList(PathView path);
  // The same load with the path exactly as given, quotes and all: for front
  // ends on systems whose file names may hold a double quote.
  LoadOutcome LoadAPIListAsGiven(PathView path);

  // The declared functions of the last loaded file, in external-table order.
  const APIEntries& APIList() const { return apiList_; }
  // The last successfully loaded path as it was opened (by LoadAPIList, double
  // quotes removed).
  const PathText& LoadedPath() const { return loadedPath_; }
  // The file object of the last load that passed validation, or null.
  const clsFile* CurrentFile() const { return currentFile_ ? &*currentFile_ : nullptr; }

 private:
  // The load of the path in path_.
  LoadOutcome LoadPath();

  // Kept from load to load, so that a batch allocates once, not per file.
  ImageFile reader_;
  NamePool names_;
  PathText path_;
  APIEntries apiList_;
  PathText loadedPath_;
  std::optional<clsFile> currentFile_;
};

}  // namespace brasq
