#pragma once
#include "analysis/image_file.h"
#include "platform/path_text.h"

namespace brasq {

// The file object through which extraction reads: it takes over the file that
// validation opened and read, so the walk reads the very file that was checked.
class clsFile {
 public:
  // `file` is open and stays owned by its opener; the object reads through it
  // until Close.
  clsFile(ImageFile& file, PathText filename, PathText shortFileName)
      : file_(&file), filename_(std::move(filename)), shortFileName_(std::move(shortFileName)) {}
  clsFile(const clsFile&) = delete;
  clsFile& operator=(const clsFile&) = delete;

  // The object's open file, or null once it is closed.
  ImageFile* FileNumber() { return file_ && file_->IsOpen() ? file_ : nullptr; }
  // Closes the file; the object keeps its names.
  void Close();

  // The path the file was opened by.
  const PathText& Filename() const { return filename_; }
  // The file's own name as the file system spells it, without the folder part.
  const PathText& ShortFileName() const { return shortFileName_; }

 private:
  ImageFile* file_;
  PathText filename_;
  PathText shortFileName_;
};

}  // namespace brasq
