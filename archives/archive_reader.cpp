#include "archives/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <algorithm>
#include <limits>

#include "archives/opened_archive.h"
#include "platform/held_bytes.h"
#include "platform/system_file.h"

namespace brasq::archives {
namespace {

// The data of the current member, as a stream; keeps the library's status
// when a read fails.
class MemberData final : public ByteReader {
 public:
  explicit MemberData(::archive* handle) : handle_(handle) {}

  ReadResult Read(std::span<char> buffer) override {
    const la_ssize_t got = archive_read_data(handle_, buffer.data(), buffer.size());
    if (got >= 0) return {static_cast<std::size_t>(got), {}};
    status_ = static_cast<int>(got);
    return {0, std::make_error_code(std::errc::io_error)};
  }
  int Status() const { return status_; }

 private:
  ::archive* handle_;
  int status_ = ARCHIVE_OK;
};

std::string Joined(std::string_view archive, std::string_view member) {
  return archive.empty() ? std::string(member) : std::string(archive) + '!' + std::string(member);
}

// The library turns names into text through the thread's locale, which in a
// program that never sets one cannot hold "é": while it reads a header, the
// thread's locale is UTF-8, whatever the program's. Nothing else runs under it.
class Utf8Locale {
 public:
  Utf8Locale() : utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {}
  ~Utf8Locale() {
    if (utf8_) freelocale(utf8_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;

  // The thread's locale for the life of the object (none if UTF-8 is not to be had).
  class InUse {
   public:
    explicit InUse(const Utf8Locale& utf8) : previous_(utf8.utf8_ ? uselocale(utf8.utf8_) : static_cast<locale_t>(0)) {}
    ~InUse() {
      if (previous_) uselocale(previous_);
    }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

   private:
    locale_t previous_;
  };

 private:
  locale_t utf8_;
};

// The member's path as stored: UTF-8 where the library can give it so,
// otherwise its bytes (a report shows what is not UTF-8 as U+FFFD); a name
// the library cannot give at all is shown as that one character, never as
// nothing, which would name the archive.
std::string_view EntryName(::archive_entry* entry) {
  const char* name = archive_entry_pathname_utf8(entry);
  if (!name) name = archive_entry_pathname(entry);
  return name && *name ? name : "\xEF\xBF\xBD";
}

// The library's own word for what is out of its reach, in every format.
bool SaysUnsupported(const std::string& message) { return message.find("not supported") != std::string::npos; }

class Walk {
 public:
  Walk(const ArchiveOptions& options, MemberVisitor& visitor)
      : passwords_(options.passwords.empty() ? std::vector<std::string>{std::string(kDefaultPassword)}
                                             : options.passwords),
        largest_(options.largestMember),
        visitor_(visitor) {}

  // Walks an opened archive; false when it is none.
  template <typename Input>
  bool Read(Input& input) {
    OpenedArchive archive(passwords_);
    switch (archive.Open(input)) {
      case OpenedArchive::Kind::NotAnArchive:
        return false;
      case OpenedArchive::Kind::Damaged:
        visitor_.Unreadable({}, Damaged("archive", archive.Message()));
        break;
      case OpenedArchive::Kind::Archive:
        Members(archive, {}, 1, largest_);
        break;
    }
    return true;
  }

 private:
  // The members of `archive`, named `name` in the outer archives, which is the
  // `depth`th open and may hold members of up to `budget` bytes.
  void Members(OpenedArchive& archive, std::string_view name, int depth, std::uint64_t budget) {
    for (;;) {
      if (!visitor_.Wanted()) return;
      ::archive_entry* entry = nullptr;
      int header = ARCHIVE_OK;
      std::string memberName;
      {
        const Utf8Locale::InUse utf8(utf8_);
        header = archive_read_next_header(archive.Handle(), &entry);
        if (header == ARCHIVE_OK || header == ARCHIVE_WARN) memberName = Joined(name, EntryName(entry));
      }
      if (header == ARCHIVE_EOF) return;
      if (header != ARCHIVE_OK && header != ARCHIVE_WARN) {
        // The archive cannot go on: its directory or the next header is damaged.
        visitor_.Unreadable(name, HeaderFailure(archive));
        return;
      }
      // Folders, links and devices have no bytes of their own to load.
      if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry)) continue;
      if (!Member(archive, entry, memberName, depth, budget)) return;
    }
  }

  // Reads one member; false when the rest of its archive cannot be read.
  bool Member(OpenedArchive& archive, ::archive_entry* entry, const std::string& name, int depth,
              std::uint64_t budget) {
    HeldBytes bytes;
    MemberData data(archive.Handle());
    const auto limit =
        static_cast<std::size_t>(std::min<std::uint64_t>(budget, std::numeric_limits<std::size_t>::max() - 1));
    switch (bytes.Read(data, limit).outcome) {
      case HeldBytes::Outcome::TooLarge: {
        const bool goesOn = archive.SkipsCheaply();
        visitor_.Unreadable(name, TooLarge(budget, goesOn));
        return goesOn;
      }
      case HeldBytes::Outcome::Failed:
        visitor_.Unreadable(name, DataFailure(archive, entry));
        return data.Status() != ARCHIVE_FATAL;
      case HeldBytes::Outcome::Whole:
        break;
    }

    OpenedArchive inner(passwords_);
    switch (inner.Open(bytes.Bytes())) {
      case OpenedArchive::Kind::NotAnArchive:
        visitor_.Member(name, bytes.Bytes());
        break;
      case OpenedArchive::Kind::Damaged:
        visitor_.Unreadable(name, Damaged("archive", inner.Message()));
        break;
      case OpenedArchive::Kind::Archive:
        if (depth == kDeepestArchive) {
          visitor_.Unreadable(
              name, {ReasonCode::ArchiveTooDeep, "the member is an archive inside " + std::to_string(kDeepestArchive) +
                                                     " archives, the most that are opened"});
        } else {
          Members(inner, name, depth + 1, budget - bytes.Bytes().size());
        }
        break;
    }
    return true;
  }

  static LoadReason Damaged(const char* what, const std::string& message) {
    return {ReasonCode::ArchiveDamaged, std::string("the ") + what + " cannot be read: " + message};
  }

  // An archive whose headers are encrypted in a way the library cannot read
  // fails at its first header; any other failure here is damage.
  static LoadReason HeaderFailure(const OpenedArchive& archive) {
    const std::string message = archive.Message();
    if (archive_read_has_encrypted_entries(archive.Handle()) == 1 && SaysUnsupported(message)) {
      return {ReasonCode::ArchiveUnsupported,
              "the archive is encrypted in a way the archive library cannot read: " + message};
    }
    return Damaged("archive", message);
  }

  // An encrypted member that does not read was not opened by any password,
  // unless the library says it cannot decrypt such a member at all.
  LoadReason DataFailure(const OpenedArchive& archive, ::archive_entry* entry) const {
    const std::string message = archive.Message();
    if (!archive_entry_is_encrypted(entry)) return Damaged("member", message);
    if (SaysUnsupported(message)) {
      return {ReasonCode::ArchiveUnsupported,
              "the member is encrypted in a way the archive library cannot read: " + message};
    }
    const std::string tried = passwords_.size() == 1
                                  ? "the password tried does not open it"
                                  : "none of the " + std::to_string(passwords_.size()) + " passwords tried opens it";
    return {ReasonCode::ArchivePassword, "the member is encrypted and " + tried + ": " + message};
  }

  LoadReason TooLarge(std::uint64_t budget, bool goesOn) const {
    std::string detail = "the member holds more than " + std::to_string(budget) + " bytes, the most held in memory";
    if (budget < largest_) {
      detail += " beside the " + std::to_string(largest_ - budget) + " bytes of the archives that hold it";
    }
    if (!goesOn) detail += "; the rest of its archive is not read, as passing over it means decompressing it";
    return {ReasonCode::MemberTooLarge, detail};
  }

  Utf8Locale utf8_;
  std::vector<std::string> passwords_;
  std::uint64_t largest_;
  MemberVisitor& visitor_;
};

}  // namespace

bool ReadArchive(const PathText& path, const ArchiveOptions& options, MemberVisitor& visitor) {
  SystemFile file;
  return file.Open(path, /*denyWrite=*/true).Opened() && Walk(options, visitor).Read(static_cast<ByteSource&>(file));
}

bool ReadArchive(const FolderHandle& folder, const PathText& name, const ArchiveOptions& options,
                 MemberVisitor& visitor) {
  SystemFile file;
  return file.OpenAt(folder, name, /*denyWrite=*/true).Opened() &&
         Walk(options, visitor).Read(static_cast<ByteSource&>(file));
}

bool ReadArchive(std::span<const std::uint8_t> bytes, const ArchiveOptions& options, MemberVisitor& visitor) {
  return Walk(options, visitor).Read(bytes);
}

}  // namespace brasq::archives
