#pragma once
// What a path or bytes hold, loaded: the members of an archive, each from
// memory, when the content is one; else the content itself, as an image. A
// file is opened once, read-only: the archive reader looks at that opening,
// and the loader then reads the same one. The command line's --archives and
// the Python module's load_archive* both load through here.
#include <cstdint>
#include <span>

#include "analysis/loader.h"
#include "archives/archive_reader.h"
#include "platform/folder_handle.h"
#include "platform/path_text.h"

namespace brasq::archives {

class LoadVisitor {
 public:
  // One load: a member's, named as MemberVisitor names it, or, under an empty
  // name, that of the content itself (no archive, or one that could not be
  // opened at all). A reason's detail is UTF-8. The declares are the
  // loader's, valid during the call; `digests` are those of the bytes loaded
  // when the loader takes them (Loader::TakeDigests), else null, as for a
  // member that could not be read.
  virtual void Loaded(const MemberName& name, const LoadResult& result, const FileDigests* digests) = 0;
  // Asked before each member: false ends the reading (the run has stopped).
  virtual bool Wanted() const { return true; }

 protected:
  ~LoadVisitor() = default;
};

void LoadContent(Loader& loader, const PathText& path, const ArchiveOptions& options, LoadVisitor& visitor);
// The file `name` inside `folder`, opened through the folder.
void LoadContent(Loader& loader, const FolderHandle& folder, const PathText& name, const ArchiveOptions& options,
                 LoadVisitor& visitor);
// Bytes in memory (standard input, a Python buffer).
void LoadContent(Loader& loader, std::span<const std::uint8_t> bytes, const ArchiveOptions& options,
                 LoadVisitor& visitor);

}  // namespace brasq::archives
