/*
 * Loads one path into the analysis state. Both public loads store the path, and LoadAPIList strips
 * its quotes first. LoadPath opens the file once, validates it, and walks its declares through a
 * clsFile that borrows the same reader. Any ImageReadError becomes a not-loaded outcome.
 */
#include "analysis/api_list.h"

#include "analysis/check_vb_image.h"
#include "analysis/declared_imports.h"
#include "analysis/image_read_error.h"
#include "analysis/strip_quotes.h"

namespace brasq {

LoadOutcome AnalysisState::LoadAPIList(PathView path) {
  path_.assign(path);
  StripQuotes(path_);
  return LoadPath();
}

LoadOutcome AnalysisState::LoadAPIListAsGiven(PathView path) {
  path_.assign(path);
  return LoadPath();
}

LoadOutcome AnalysisState::LoadPath() {
  const PathText& p = path_;
  try {
    // One opening serves validation and the walk, so the walk reads exactly
    // the file that was checked.
    reader_.Open(p);
    const Validation validation = CheckVBImage(reader_);
    if (!validation) {
      reader_.Close();
      return LoadOutcome::NotLoaded(validation.Rejection());
    }
    currentFile_.emplace(reader_, p, reader_.OwnName(p));
    ReadDeclaredImports(*currentFile_->FileNumber(), *validation, apiList_, names_);
  } catch (const ImageReadError& error) {
    if (currentFile_) currentFile_->Close();
    reader_.Close();
    return LoadOutcome::NotLoaded(error.Reason());
  }
  currentFile_->Close();
  // Set only after the walk succeeds, so a failed load keeps the previous path.
  loadedPath_ = p;
  return LoadOutcome::Loaded();
}

}  // namespace brasq
