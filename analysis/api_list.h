#pragma once
// The analysis state that the window shows, and the one road by which a file
// reaches it.
#include <memory>

#include "analysis/api_entry.h"
#include "analysis/cls_file.h"
#include "platform/message_box.h"
#include "platform/path_text.h"

namespace brasq {

class AnalysisState {
 public:
  explicit AnalysisState(MessageBoxService& messages) : messages_(messages) {}

  // Strips the double quotes from `path`, validates the file and lists its
  // declared functions. Returns true when the file was loaded; otherwise one
  // message box has told the user why and the list and path are as they were
  // for the window (only a load that returns true is shown).
  bool LoadAPIList(PathView path);

  // The declared functions of the last loaded file, in external-table order.
  const APIEntries& APIList() const { return apiList_; }
  // The last successfully loaded path, double quotes removed.
  const PathText& LoadedPath() const { return loadedPath_; }
  // The file object of the last load that passed validation, or null.
  const clsFile* CurrentFile() const { return currentFile_.get(); }

 private:
  bool ReportRejected();
  bool ReportOpenError();

  MessageBoxService& messages_;
  APIEntries apiList_;
  PathText loadedPath_;
  std::unique_ptr<clsFile> currentFile_;
};

}  // namespace brasq
