/*
 * Close shuts the borrowed reader and forgets it, so FileNumber then returns null.
 */
#include "analysis/cls_file.h"

namespace brasq {

void clsFile::Close() {
  if (file_) file_->Close();
  file_ = nullptr;
}

}  // namespace brasq
