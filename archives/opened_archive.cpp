#include "archives/opened_archive.h"

#include <archive.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

namespace brasq::archives {
namespace {

constexpr std::size_t kReadBlock = 64 * 1024;

bool StartsLikeAProgram(std::span<const std::uint8_t> start) {
  return start.size() >= 2 && start[0] == 'M' && start[1] == 'Z';
}

}  // namespace

// A file read through libarchive's callbacks, block by block, from where the
// library last sought.
struct OpenedArchive::FileInput {
  explicit FileInput(ByteSource& s) : source(s), block(new std::uint8_t[kReadBlock]) {}

  static la_ssize_t Read(::archive* handle, void* data, const void** buffer) {
    FileInput& in = *static_cast<FileInput*>(data);
    *buffer = in.block.get();
    if (in.position >= in.source.Size()) return 0;
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(kReadBlock, in.source.Size() - in.position));
    const std::int64_t got = in.source.ReadAt(in.position, std::span(in.block.get(), wanted));
    if (got < 0) {
      archive_set_error(handle, EIO, "the file could not be read");
      return ARCHIVE_FATAL;
    }
    in.position += static_cast<std::uint64_t>(got);
    return static_cast<la_ssize_t>(got);
  }

  static la_int64_t Seek(::archive* /*handle*/, void* data, la_int64_t offset, int whence) {
    FileInput& in = *static_cast<FileInput*>(data);
    const auto size = static_cast<la_int64_t>(in.source.Size());
    const la_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<la_int64_t>(in.position) : size;
    // As in memory, an archive that points outside itself is damaged.
    if (offset < -base || offset > size - base) return ARCHIVE_FATAL;
    in.position = static_cast<std::uint64_t>(base + offset);
    return base + offset;
  }

  static la_int64_t Skip(::archive* /*handle*/, void* data, la_int64_t request) {
    FileInput& in = *static_cast<FileInput*>(data);
    if (request <= 0 || in.position >= in.source.Size()) return 0;
    const auto skipped = static_cast<la_int64_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(request), in.source.Size() - in.position));
    in.position += static_cast<std::uint64_t>(skipped);
    return skipped;
  }

  ByteSource& source;
  std::uint64_t position = 0;
  std::unique_ptr<std::uint8_t[]> block;
};

OpenedArchive::OpenedArchive(std::span<const std::string> passwords) : passwords_(passwords) {}

OpenedArchive::~OpenedArchive() { Close(); }

void OpenedArchive::Close() {
  if (handle_) archive_read_free(handle_);
  handle_ = nullptr;
}

OpenedArchive::Kind OpenedArchive::Open(ByteSource& source) {
  std::uint8_t start[2] = {};
  const std::int64_t got = source.Size() >= 2 ? source.ReadAt(0, start) : 0;
  if (got == 2 && StartsLikeAProgram(start)) return Kind::NotAnArchive;
  file_ = std::make_unique<FileInput>(source);
  return OpenWith([](::archive* handle, OpenedArchive& self) {
    self.file_->position = 0;
    archive_read_set_callback_data(handle, self.file_.get());
    archive_read_set_read_callback(handle, &FileInput::Read);
    archive_read_set_seek_callback(handle, &FileInput::Seek);
    archive_read_set_skip_callback(handle, &FileInput::Skip);
    return archive_read_open1(handle);
  });
}

OpenedArchive::Kind OpenedArchive::Open(std::span<const std::uint8_t> bytes) {
  if (StartsLikeAProgram(bytes)) return Kind::NotAnArchive;
  bytes_ = bytes;
  return OpenWith([](::archive* handle, OpenedArchive& self) {
    return archive_read_open_memory(handle, self.bytes_.data(), self.bytes_.size());
  });
}

// First as an archive of a known format, compressed or not; then, when the
// library found a compression but no format inside it, as one compressed file.
OpenedArchive::Kind OpenedArchive::OpenWith(int (*open)(::archive*, OpenedArchive&)) {
  for (const bool raw : {false, true}) {
    Close();
    handle_ = archive_read_new();
    if (!handle_) throw std::bad_alloc();
    if (!Configure(raw)) return Kind::Damaged;
    const int opened = open(handle_, *this);
    if (opened == ARCHIVE_OK || opened == ARCHIVE_WARN) return Kind::Archive;
    if (raw) return Kind::Damaged;
    if (archive_filter_count(handle_) <= 1) return Kind::NotAnArchive;
  }
  return Kind::NotAnArchive;
}

bool OpenedArchive::Configure(bool raw) {
  archive_read_support_format_zip(handle_);
  archive_read_support_format_7zip(handle_);
  archive_read_support_format_tar(handle_);
  if (raw) archive_read_support_format_raw(handle_);
  // A filter the library was built without would be run as an outside
  // program (a warning says so); a run never starts one.
  const struct {
    int (*add)(::archive*);
    const char* name;
  } filters[] = {{archive_read_support_filter_gzip, "gzip"},
                 {archive_read_support_filter_bzip2, "bzip2"},
                 {archive_read_support_filter_xz, "xz"},
                 {archive_read_support_filter_zstd, "zstd"}};
  for (const auto& filter : filters) {
    if (filter.add(handle_) != ARCHIVE_OK) {
      setupProblem_ = std::string("the archive library was built without ") + filter.name;
      return false;
    }
  }
  for (const std::string& password : passwords_) archive_read_add_passphrase(handle_, password.c_str());
  return true;
}

std::string OpenedArchive::Message() const {
  if (!setupProblem_.empty()) return setupProblem_;
  const char* message = handle_ ? archive_error_string(handle_) : nullptr;
  return message ? message : "the archive library gave no reason";
}

bool OpenedArchive::SkipsCheaply() const {
  const int format = archive_format(handle_) & ARCHIVE_FORMAT_BASE_MASK;
  return archive_filter_count(handle_) == 1 && (format == ARCHIVE_FORMAT_ZIP || format == ARCHIVE_FORMAT_TAR);
}

}  // namespace brasq::archives
