#pragma once
// The one entry point of the analysis: a load of a file or of bytes in memory,
// validation to list, giving one value. The same bytes give the same value by
// either road; only a file's own opening and reading can fail in ways of their
// own.
#include <cstdint>
#include <optional>
#include <span>

#include "analysis/image_reader.h"
#include "analysis/load_result.h"
#include "analysis/name_pool.h"
#include "analysis/pe_imports.h"
#include "analysis/project_facts.h"
#include "analysis/validation.h"
#include "platform/byte_source.h"
#include "platform/file_digests.h"
#include "platform/folder_handle.h"
#include "platform/large_block.h"
#include "platform/path_text.h"

namespace brasq {

// A loader keeps its reader, name storage and tables from load to load, so a
// batch allocates once, not per file; a large load gives back what it needed
// beyond that. The declares of a result, and the bytes of their names, belong
// to the loader: they stay valid until its next load or its end. One loader
// serves one thread at a time.
class Loader {
 public:
  Loader() = default;
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;

  // Opens the file at `path`, exactly as given, once: other processes are
  // denied write access while it is open (where the system offers that), and
  // validation and the walk read that one opening.
  LoadResult Load(PathView path);
  // The same for the file `name` inside `folder`, opened through the folder.
  LoadResult Load(const FolderHandle& folder, PathView name);
  // The same over a file the caller has opened for reading, which stays the
  // caller's: a caller that looks at the content first (is it an archive?)
  // opens the file once for both.
  LoadResult Load(ByteSource& opened);
  // The same over an image in memory. `bytes` stays the caller's and is read
  // only during the call; the names are copied out of it.
  LoadResult Load(std::span<const std::uint8_t> bytes);

  // Whether each load also takes the MD5, SHA-1 and SHA-256 of the whole file
  // (or bytes in memory), off until set. The file is read once: what
  // validation and the walk read is reused, and only the rest is read, a block
  // at a time.
  void TakeDigests(bool take) { takeDigests_ = take; }
  // The digests of the last load's file or bytes; none when they were not
  // asked for, or the file could not be opened or read whole.
  const std::optional<FileDigests>& Digests() const { return digests_; }

  // Whether each load of an image that loads also reads what it says beyond
  // its declares: its PE import table, its project's facts, each off until
  // set. Neither can fail the load.
  void ReadImports(bool read) { readImports_ = read; }
  void ReadProject(bool read) { readProject_ = read; }
  // Those of the last load; none when they were not asked for or the image
  // did not load.
  const std::optional<PeImports>& Imports() const { return imports_; }
  const std::optional<ProjectFacts>& Project() const { return project_; }

  // Memory the loader holds between loads: its buffers and the names of the
  // last result.
  std::size_t HeldBytes() const;

 private:
  // Opens `path_`, inside `folder` when one is given, then validates and walks.
  LoadResult LoadFile(const FolderHandle* folder);
  // Validation and the walk over the opened reader.
  LoadResult ValidateAndWalk();
  // The walk of an accepted image.
  LoadResult Walk(const ImageInfo& info);

  ImageReader reader_;
  NamePool names_;
  BlockVector<Declare> declares_;
  PathText path_;
  bool takeDigests_ = false;
  std::optional<FileDigests> digests_;
  bool readImports_ = false;
  bool readProject_ = false;
  std::optional<PeImports> imports_;
  std::optional<ProjectFacts> project_;
};

}  // namespace brasq
