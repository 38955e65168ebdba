#pragma once
#include <optional>

#include "analysis/image_file.h"
#include "platform/path_text.h"

namespace brasq {

// The file object through which extraction reads. It takes one file in its life.
class clsFile {
 public:
  clsFile() = default;
  clsFile(const clsFile&) = delete;
  clsFile& operator=(const clsFile&) = delete;

  // Looks the path up and opens it read-only, denying others write access while
  // it is open. Never fails: when the lookup or the opening does not succeed,
  // the object simply holds no open file.
  void Setup(const PathText& path);

  // The object's open file, or null.
  ImageFile* FileNumber() { return file_.IsOpen() ? &file_ : nullptr; }
  const PathText& Filename() const { return filename_; }
  const PathText& ShortFileName() const { return shortFileName_; }

 private:
  ImageFile file_;
  PathText filename_;
  PathText shortFileName_;
};

}  // namespace brasq
