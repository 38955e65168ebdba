#include "ui/is_file.h"

namespace brasq {

bool IsFile(const FileQuery& files, const PathText& path) {
  if (files.PathExists(path) <= 0) return false;
  // A failed query answers with every bit set, the directory bit included.
  return (files.FileAttributes(path) & kFileAttributeDirectory) == 0;
}

}  // namespace brasq
