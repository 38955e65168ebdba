#include "analysis/api_list.h"

#include "analysis/check_vb_image.h"
#include "analysis/declared_imports.h"
#include "analysis/image_read_error.h"
#include "analysis/load_messages.h"
#include "analysis/strip_quotes.h"

namespace brasq {

bool AnalysisState::ReportRejected() {
  messages_.ShowMessage(kFormatMessage, kMessageTitle, MessageIcon::Stop);
  return false;
}

bool AnalysisState::ReportOpenError() {
  messages_.ShowMessage(kOpenErrorMessage, kMessageTitle, MessageIcon::Exclamation);
  return false;
}

bool AnalysisState::LoadAPIList(PathView path) {
  const PathText p = StripQuotes(path);

  std::optional<ImageInfo> info;
  {
    // The validation file stays open while a box is up and closes as the scope ends.
    ImageFile validation;
    try {
      validation = ImageFile::Open(p, /*denyWrite=*/false);
      info = CheckVBImage(validation);
    } catch (const ImageReadError&) {
      return ReportOpenError();
    }
    if (!info) return ReportRejected();
  }

  currentFile_.reset();  // closes the previous object's file before the next opening
  currentFile_ = std::make_unique<clsFile>();
  currentFile_->Setup(p);
  ImageFile* file = currentFile_->FileNumber();

  bool walked = false;
  if (file) {
    try {
      walked = ReadDeclaredImports(*file, *info, apiList_);
    } catch (const ImageReadError&) {
      walked = false;
    }
  }
  if (!walked) {
    ReportOpenError();
    if (file) file->Close();
    return false;
  }
  file->Close();
  loadedPath_ = p;
  return true;
}

}  // namespace brasq
