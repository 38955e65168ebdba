#include "archives/opened_archive.h"

#include "archives/archive_library.h"


#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <new>

namespace brasq::archives {
namespace {

constexpr std::size_t kReadBlock = 64 * 1024;
// Enough of the start to recognise a program or a compression.
constexpr std::size_t kStartRead = 10;

bool StartsWith(std::span<const std::uint8_t> start, std::initializer_list<std::uint8_t> magic) {
  return start.size() >= magic.size() && std::equal(magic.begin(), magic.end(), start.begin());
}

bool StartsLikeAProgram(std::span<const std::uint8_t> start) { return StartsWith(start, {'M', 'Z'}); }

// The compressions read: gzip (deflated), xz, zstd and bzip2, whose "BZh" and
// level are followed by the magic of a first block or of an empty stream's end,
// so that text starting "BZh9" is not taken for one.
bool StartsLikeACompression(std::span<const std::uint8_t> start) {
  if (StartsWith(start, {0x1F, 0x8B, 0x08}) || StartsWith(start, {0xFD, '7', 'z', 'X', 'Z', 0x00}) ||
      StartsWith(start, {0x28, 0xB5, 0x2F, 0xFD})) {
    return true;
  }
  if (!StartsWith(start, {'B', 'Z', 'h'}) || start.size() < kStartRead || start[3] < '1' || start[3] > '9') {
    return false;
  }
  const std::span<const std::uint8_t> block = start.subspan(4);
  return StartsWith(block, {0x31, 0x41, 0x59, 0x26, 0x53, 0x59}) ||
         StartsWith(block, {0x17, 0x72, 0x45, 0x38, 0x50, 0x90});
}

}  // namespace

// The archive's bytes as the library's callbacks read them: a file's, block by
// block from where the library last sought, or bytes in memory, handed over in
// place. It notes when the library asks for bytes past the end, which tells an
// archive cut short from one damaged inside.
class OpenedArchive::Input final : public ByteSource {
 public:
  explicit Input(ByteSource& file) : file_(&file), block_(new std::uint8_t[kReadBlock]) {}
  explicit Input(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint64_t Size() const override { return file_ ? file_->Size() : bytes_.size(); }
  std::int64_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override {
    if (file_) return file_->ReadAt(offset, buffer);
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), bytes_.size() - offset));
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), count, buffer.begin());
    return static_cast<std::int64_t>(count);
  }

  // Whether the library asked for bytes past the end since it last sought.
  bool Ended() const { return ended_; }

  // Opens `handle` on this input, from its start.
  int OpenOn(::archive* handle) {
    position_ = 0;
    ended_ = false;
    Libarchive().read_set_callback_data(handle, this);
    Libarchive().read_set_read_callback(handle, &Read);
    Libarchive().read_set_seek_callback(handle, &Seek);
    Libarchive().read_set_skip_callback(handle, &Skip);
    return Libarchive().read_open1(handle);
  }

 private:
  static la_ssize_t Read(::archive* handle, void* data, const void** buffer) {
    Input& in = *static_cast<Input*>(data);
    const std::uint64_t size = in.Size();
    if (in.position_ >= size) {
      in.ended_ = true;
      *buffer = nullptr;
      return 0;
    }
    if (!in.file_) {
      *buffer = in.bytes_.data() + in.position_;
      const auto rest = static_cast<la_ssize_t>(size - in.position_);
      in.position_ = size;
      return rest;
    }
    *buffer = in.block_.get();
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kReadBlock, size - in.position_));
    const std::int64_t got = in.file_->ReadAt(in.position_, std::span(in.block_.get(), wanted));
    if (got < 0) {
      Libarchive().set_error(handle, EIO, "the file could not be read");
      return ARCHIVE_FATAL;
    }
    in.ended_ = got == 0;
    in.position_ += static_cast<std::uint64_t>(got);
    return static_cast<la_ssize_t>(got);
  }

  static la_int64_t Seek(::archive* /*handle*/, void* data, la_int64_t offset, int whence) {
    Input& in = *static_cast<Input*>(data);
    const auto size = static_cast<la_int64_t>(in.Size());
    const la_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<la_int64_t>(in.position_) : size;
    // An archive that points outside itself is damaged.
    if (offset < -base || offset > size - base) return ARCHIVE_FATAL;
    in.position_ = static_cast<std::uint64_t>(base + offset);
    in.ended_ = false;
    return base + offset;
  }

  static la_int64_t Skip(::archive* /*handle*/, void* data, la_int64_t request) {
    Input& in = *static_cast<Input*>(data);
    const std::uint64_t size = in.Size();
    if (request <= 0 || in.position_ >= size) return 0;
    const auto skipped =
        static_cast<la_int64_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(request), size - in.position_));
    in.position_ += static_cast<std::uint64_t>(skipped);
    return skipped;
  }

  ByteSource* file_ = nullptr;
  std::span<const std::uint8_t> bytes_;
  std::unique_ptr<std::uint8_t[]> block_;
  std::uint64_t position_ = 0;
  bool ended_ = false;
};

OpenedArchive::OpenedArchive(std::span<const std::string> passwords) : passwords_(passwords) {}

OpenedArchive::~OpenedArchive() { Close(); }

void OpenedArchive::Close() {
  if (handle_) Libarchive().read_free(handle_);
  handle_ = nullptr;
}

OpenedArchive::Kind OpenedArchive::Open(ByteSource& source) {
  input_ = std::make_unique<Input>(source);
  return OpenInput();
}

OpenedArchive::Kind OpenedArchive::Open(std::span<const std::uint8_t> bytes) {
  input_ = std::make_unique<Input>(bytes);
  return OpenInput();
}

// First as an archive of a known format, compressed or not; then, when the
// content is compressed but holds no format the library knows, as one
// compressed file. Compressed content that fails both is damaged: the library
// gives up on a stream cut short while it looks for a format inside.
OpenedArchive::Kind OpenedArchive::OpenInput() {
  std::uint8_t startBytes[kStartRead] = {};
  std::span<const std::uint8_t> start;
  if (input_->Size() > 0) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kStartRead, input_->Size()));
    const std::int64_t got = input_->ReadAt(0, std::span(startBytes, wanted));
    if (got > 0) start = std::span(startBytes, static_cast<std::size_t>(got));
  }
  if (StartsLikeAProgram(start)) return Kind::NotAnArchive;
  const bool compressed = StartsLikeACompression(start);
  for (const bool raw : {false, true}) {
    Close();
    handle_ = Libarchive().read_new();
    if (!handle_) throw std::bad_alloc();
    if (!Configure(raw)) return Kind::Damaged;
    const int opened = input_->OpenOn(handle_);
    if (opened == ARCHIVE_OK || opened == ARCHIVE_WARN) return Kind::Archive;
    if (raw) return Kind::Damaged;
    if (!compressed && Libarchive().filter_count(handle_) <= 1) return Kind::NotAnArchive;
  }
  return Kind::NotAnArchive;
}

bool OpenedArchive::Configure(bool raw) {
  Libarchive().read_support_format_zip(handle_);
  Libarchive().read_support_format_7zip(handle_);
  Libarchive().read_support_format_tar(handle_);
  if (raw) Libarchive().read_support_format_raw(handle_);
  // A filter the library was built without would be run as an outside
  // program (a warning says so); a run never starts one.
  const struct {
    int (*add)(::archive*);
    const char* name;
  } filters[] = {{Libarchive().read_support_filter_gzip, "gzip"},
                 {Libarchive().read_support_filter_bzip2, "bzip2"},
                 {Libarchive().read_support_filter_xz, "xz"},
                 {Libarchive().read_support_filter_zstd, "zstd"}};
  for (const auto& filter : filters) {
    if (filter.add(handle_) != ARCHIVE_OK) {
      setupProblem_ = std::string("the archive library was built without ") + filter.name;
      return false;
    }
  }
  for (const std::string& password : passwords_) Libarchive().read_add_passphrase(handle_, password.c_str());
  return true;
}

std::string OpenedArchive::Message() const {
  if (!setupProblem_.empty()) return setupProblem_;
  const char* message = handle_ ? Libarchive().error_string(handle_) : nullptr;
  const bool cutShort = input_ && input_->Ended();
  if (!message) return cutShort ? "the archive is cut short" : "the archive library gave no reason";
  return cutShort ? std::string(message) + " (the archive is cut short)" : std::string(message);
}

bool OpenedArchive::SkipsCheaply() const {
  const int format = Libarchive().format(handle_) & ARCHIVE_FORMAT_BASE_MASK;
  return Libarchive().filter_count(handle_) == 1 && (format == ARCHIVE_FORMAT_ZIP || format == ARCHIVE_FORMAT_TAR);
}

ByteSource* OpenedArchive::InPlace() const {
  return handle_ && Libarchive().filter_count(handle_) == 1 ? input_.get() : nullptr;
}

}  // namespace brasq::archives
