/*
 * Connects the archive reader to the loader. A path is opened once, read-only with writes denied;
 * bytes are used as given. That opening or those bytes go to ReadArchive, wrapped in a MemberLoads
 * that loads each member and reports it. When ReadArchive says the content is no archive, or lists
 * no regular member, the same opening or bytes are loaded as one image under an empty name.
 */
#include "archives/content_loader.h"

#include "analysis/image_reader.h"
#include "platform/system_file.h"
#include "platform/utf8.h"

namespace brasq::archives {
namespace {

// Null when the loader holds no digests for the last load.
const FileDigests* DigestsOf(const Loader& loader) { return loader.Digests() ? &*loader.Digests() : nullptr; }

// Each member the archive reader hands over, loaded.
class MemberLoads final : public MemberVisitor {
 public:
  MemberLoads(Loader& loader, LoadVisitor& visitor) : loader_(loader), visitor_(visitor) {}

  void Member(const MemberName& name, std::span<const std::uint8_t> bytes) override {
    const LoadResult result = loader_.Load(bytes);
    visitor_.Loaded(name, result, DigestsOf(loader_));
  }
  void Refused(const MemberName& name, LoadReason reason) override {
    // The archive library's messages are its own text, not always UTF-8.
    reason.detail = Utf8FromBytes(reason.detail);
    // A refused member had no bytes loaded, so no digests go with it.
    visitor_.Loaded(name, LoadResult::NotLoaded(std::move(reason)), nullptr);
  }
  bool Wanted() const override { return visitor_.Wanted(); }

 private:
  Loader& loader_;
  LoadVisitor& visitor_;
};

void LoadOpened(Loader& loader, SystemFile& file, const OpenStatus& status, const ArchiveOptions& options,
                LoadVisitor& visitor) {
  // A file that did not open yields one result under the empty name, and nothing is read.
  if (!status.Opened()) return visitor.Loaded({}, LoadResult::NotLoaded(ReasonOfOpenFailure(status)), nullptr);
  MemberLoads members(loader, visitor);
  if (!ReadArchive(file, options, members)) {
    // The cast picks the Load that reads a ByteSource, so the loader reads the same opening the
    // archive reader just examined.
    const LoadResult result = loader.Load(static_cast<ByteSource&>(file));
    visitor.Loaded({}, result, DigestsOf(loader));
  }
}

}  // namespace

void LoadContent(Loader& loader, const PathText& path, const ArchiveOptions& options, LoadVisitor& visitor) {
  SystemFile file;
  const OpenStatus status = file.Open(path, /*denyWrite=*/true);
  LoadOpened(loader, file, status, options, visitor);
}

void LoadContent(Loader& loader, const FolderHandle& folder, const PathText& name, const ArchiveOptions& options,
                 LoadVisitor& visitor) {
  SystemFile file;
  const OpenStatus status = file.OpenAt(folder, name, /*denyWrite=*/true);
  LoadOpened(loader, file, status, options, visitor);
}

void LoadContent(Loader& loader, std::span<const std::uint8_t> bytes, const ArchiveOptions& options,
                 LoadVisitor& visitor) {
  MemberLoads members(loader, visitor);
  // The same fallback as for an opened file, over the bytes in memory.
  if (!ReadArchive(bytes, options, members)) {
    const LoadResult result = loader.Load(bytes);
    visitor.Loaded({}, result, DigestsOf(loader));
  }
}

}  // namespace brasq::archives
