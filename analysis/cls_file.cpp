#include "analysis/cls_file.h"

#include "analysis/image_read_error.h"
#include "platform/file_access.h"

namespace brasq {

void clsFile::Setup(const PathText& path) {
  if (!filename_.empty()) return;
  std::optional<PathText> name = LookUpFileName(path);
  if (!name) return;
  filename_ = path;
  shortFileName_ = std::move(*name);
  try {
    file_ = ImageFile::Open(path, /*denyWrite=*/true);
  } catch (const ImageReadError&) {
    // The load notices that no file is open.
  }
}

}  // namespace brasq
