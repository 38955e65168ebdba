/*
 * Loads one file at a time, reusing the reader, the declare list and the name storage across a
 * batch. Each load opens the file, then ValidateAndWalk validates it, walks the declare table and
 * the optional import and project readers, may digest the whole file and closes the reader. The
 * declares a result views live in declares_, which the next load clears.
 */
#include "analysis/loader.h"

#include "analysis/validation.h"
#include "analysis/declare_table.h"
#include "analysis/image_read_error.h"
#include "analysis/runtime_import.h"

namespace brasq {
namespace {

// The declare list a batch keeps for the next load; a longer one is given back.
constexpr std::size_t kKeptDeclares = 4096;

}  // namespace

LoadResult Loader::Load(PathView path) {
  path_.assign(path);
  return LoadFile(nullptr);
}

LoadResult Loader::Load(const FolderHandle& folder, PathView name) {
  path_.assign(name);
  return LoadFile(&folder);
}

LoadResult Loader::LoadFile(const FolderHandle* folder) {
  try {
    if (folder) {
      reader_.Open(*folder, path_);
    } else {
      reader_.Open(path_);
    }
  } catch (const ImageReadError& error) {
    // An opening that fails never reaches ValidateAndWalk, so the facts of the previous load are
    // dropped here.
    digests_.reset();
    imports_.reset();
    project_.reset();
    return LoadResult::NotLoaded(error.Reason());
  }
  return ValidateAndWalk();
}

LoadResult Loader::Load(ByteSource& opened) {
  reader_.Open(opened);
  return ValidateAndWalk();
}

LoadResult Loader::Load(std::span<const std::uint8_t> bytes) {
  reader_.Open(bytes);
  return ValidateAndWalk();
}

LoadResult Loader::ValidateAndWalk() {
  // A list grown past kKeptDeclares by one large file is released rather than kept for the rest of
  // the batch.
  if (declares_.capacity() > kKeptDeclares) declares_ = {};
  declares_.clear();
  imports_.reset();
  project_.reset();
  LoadResult result;
  try {
    const Validation validation = Validate(reader_);
    result = validation ? Walk(*validation) : LoadResult::NotLoaded(validation.Rejection());
  } catch (const ImageReadError& error) {
    result = LoadResult::NotLoaded(error.Reason());
  }
  names_.End();
  digests_.reset();
  if (takeDigests_) {
    // Bytes that are not the file's as opened give no digests, and what was
    // read of them is no load: the record says why instead.
    FileDigester digester;
    // Replaces even a Loaded result, and clears declares_, which such a result views.
    if (std::optional<LoadReason> unread = reader_.DigestWhole(digester)) {
      declares_.clear();
      result = LoadResult::NotLoaded(std::move(*unread));
    } else {
      digests_ = digester.Finish();
    }
  }
  reader_.Close();
  return result;
}

LoadResult Loader::Walk(const ImageInfo& info) {
  try {
    ReadDeclareTable(reader_, info, declares_, names_);
    if (readImports_) imports_ = ReadPeImports(reader_, info);
    if (readProject_) project_ = ReadProjectFacts(reader_, info);
    return LoadResult::Loaded(declares_);
  } catch (const ImageReadError& error) {
    declares_.clear();
    return LoadResult::NotLoaded(WithLibraryHint(reader_, info, error.Reason()));
  }
}

// Counts capacity, not size: the memory kept for the next load.
std::size_t Loader::HeldBytes() const {
  return names_.HeldBytes() + declares_.capacity() * sizeof(Declare) + path_.capacity() * sizeof(PathChar) +
         reader_.HeldBytes();
}

}  // namespace brasq
