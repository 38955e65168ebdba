#include "archives/archive_reader.h"

#include "archives/archive_library.h"

#include <locale.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "archives/opened_archive.h"
#include "archives/zip_stored_name.h"
#include "platform/whole_input.h"

namespace brasq::archives {
namespace {

// The data of the current member, as a stream; keeps the library's status
// when a read fails, and counts the bytes it gave.
class MemberData final : public ByteReader {
 public:
  explicit MemberData(::archive* handle) : handle_(handle) {}

  ReadResult Read(std::span<char> buffer) override {
    const la_ssize_t got = Libarchive().read_data(handle_, buffer.data(), buffer.size());
    if (got >= 0) {
      count_ += static_cast<std::uint64_t>(got);
      return {static_cast<std::size_t>(got), {}};
    }
    status_ = static_cast<int>(got);
    return {0, std::make_error_code(std::errc::io_error)};
  }
  int Status() const { return status_; }
  std::uint64_t Count() const { return count_; }

 private:
  ::archive* handle_;
  int status_ = ARCHIVE_OK;
  std::uint64_t count_ = 0;
};

std::string Joined(std::string_view archive, std::string_view member) {
  return archive.empty() ? std::string(member) : JoinMemberPath(archive, member);
}

// A member's path in both spellings and its names, owned (see MemberName).
struct OwnedName {
  std::string shown;
  std::string stored;
  std::vector<std::string> parts;

  MemberName View() const { return {shown, stored, parts}; }
  // The path of a member of this archive named `shown` by the library and
  // stored as `stored` (empty: the same).
  OwnedName Child(std::string_view shownHere, std::string_view storedHere) const {
    std::vector<std::string> childParts = parts;
    childParts.emplace_back(shownHere);
    if (stored.empty() && storedHere.empty()) return {Joined(shown, shownHere), {}, std::move(childParts)};
    return {Joined(shown, shownHere),
            Joined(stored.empty() ? shown : stored, storedHere.empty() ? shownHere : storedHere),
            std::move(childParts)};
  }
};

std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max() : a * b;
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
  const char* name = Libarchive().entry_pathname_utf8(entry);
  if (!name) name = Libarchive().entry_pathname(entry);
  return name && *name ? name : "\xEF\xBF\xBD";
}

// The bytes a zip member's header stores as its name, when the library gave
// another name; empty otherwise, and for any other format, or a zip
// compressed as a whole, whose headers are not to be read in place.
std::string StoredNameIfAltered(const OpenedArchive& archive, ::archive_entry* entry) {
  ByteSource* zip = archive.InPlace();
  if (!zip || (Libarchive().format(archive.Handle()) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_ZIP) return {};
  const la_int64_t searchFrom = Libarchive().read_header_position(archive.Handle());
  const la_int64_t dataStart = Libarchive().filter_bytes(archive.Handle(), 0);
  if (searchFrom < 0 || dataStart < 0) return {};
  std::optional<std::string> stored =
      StoredZipName(*zip, static_cast<std::uint64_t>(searchFrom), static_cast<std::uint64_t>(dataStart));
  const char* given = Libarchive().entry_pathname(entry);
  if (!stored || stored->empty() || *stored == std::string_view(given ? given : "")) return {};
  return std::move(*stored);
}

// The library's own word for what is out of its reach, in every format.
bool SaysUnsupported(const std::string& message) { return message.find("not supported") != std::string::npos; }
// The library's word for a passphrase that is wrong or missing ("Incorrect
// passphrase", "Passphrase required for this entry").
bool SaysPassphrase(const std::string& message) {
  return message.find("passphrase") != std::string::npos || message.find("Passphrase") != std::string::npos;
}

class Walk {
 public:
  Walk(const ArchiveOptions& options, MemberVisitor& visitor)
      : passwords_(options.passwords),
        largest_(options.maxMemberSize),
        mostDecompressed_(SaturatingProduct(options.maxMemberSize, kDecompressedPerLargestMember)),
        visitor_(visitor) {}

  // Walks an opened archive; false when it is none, or lists no regular member.
  template <typename Input>
  bool Read(Input& input) {
    OpenedArchive archive(passwords_);
    switch (archive.Open(input)) {
      case OpenedArchive::Kind::NotAnArchive:
        return false;
      case OpenedArchive::Kind::Damaged:
        Refuse({}, Damaged("archive", archive.Message()));
        return true;
      case OpenedArchive::Kind::Archive:
        return Members(archive, {}, 1, largest_);
    }
    return true;
  }

 private:
  // The members of `archive`, named `name` in the outer archives, which is the
  // `depth`th open and may hold members of up to `budget` bytes. False when
  // it listed no regular member and nothing cut the reading short.
  bool Members(OpenedArchive& archive, const OwnedName& name, int depth, std::uint64_t budget) {
    const std::size_t handedBefore = handed_;
    for (;;) {
      if (spent_ || !visitor_.Wanted()) return true;
      ::archive_entry* entry = nullptr;
      int header = ARCHIVE_OK;
      bool regular = false;
      OwnedName memberName;
      {
        const Utf8Locale::InUse utf8(utf8_);
        header = Libarchive().read_next_header(archive.Handle(), &entry);
        // Folders, links and devices have no bytes of their own to load.
        regular = (header == ARCHIVE_OK || header == ARCHIVE_WARN) && Libarchive().entry_filetype(entry) == AE_IFREG &&
                  !Libarchive().entry_hardlink(entry);
        if (regular) memberName = name.Child(EntryName(entry), StoredNameIfAltered(archive, entry));
      }
      if (header == ARCHIVE_EOF) return handed_ > handedBefore;
      if (header != ARCHIVE_OK && header != ARCHIVE_WARN) {
        // The archive cannot go on: its directory or the next header is damaged.
        Refuse(name, HeaderFailure(archive));
        return true;
      }
      if (regular && !Member(archive, entry, memberName, depth, budget)) return true;
    }
  }

  // Reads one member; false when the rest of its archive cannot be read.
  bool Member(OpenedArchive& archive, ::archive_entry* entry, const OwnedName& name, int depth, std::uint64_t budget) {
    WholeInput bytes;
    MemberData data(archive.Handle());
    const std::uint64_t left = mostDecompressed_ - std::min(mostDecompressed_, decompressed_);
    const auto limit = static_cast<std::size_t>(
        std::min({budget, left, static_cast<std::uint64_t>(std::numeric_limits<std::size_t>::max() - 1)}));
    const WholeInput::Outcome outcome = bytes.Read(data, limit).outcome;
    decompressed_ += data.Count();
    switch (outcome) {
      case WholeInput::Outcome::TooLarge: {
        if (left < budget) {
          spent_ = true;
          Refuse(name, Spent());
          return false;
        }
        const bool goesOn = archive.SkipsCheaply();
        Refuse(name, TooLarge(budget, goesOn));
        return goesOn;
      }
      case WholeInput::Outcome::Failed: {
        const bool goesOn = data.Status() != ARCHIVE_FATAL;
        Refuse(name, DataFailure(archive, entry, goesOn));
        return goesOn;
      }
      case WholeInput::Outcome::Whole:
        break;
    }

    OpenedArchive inner(passwords_);
    switch (inner.Open(bytes.Bytes())) {
      case OpenedArchive::Kind::NotAnArchive:
        Give(name, bytes.Bytes());
        break;
      case OpenedArchive::Kind::Damaged:
        Refuse(name, Damaged("archive", inner.Message()));
        break;
      case OpenedArchive::Kind::Archive:
        if (depth == kDeepestArchive) {
          Refuse(name,
                 {ReasonCode::ArchiveTooDeep, "the member is an archive inside " + std::to_string(kDeepestArchive) +
                                                  " archives, the most that are opened"});
        } else if (!Members(inner, name, depth + 1, budget - bytes.Bytes().size())) {
          Give(name, bytes.Bytes());
        }
        break;
    }
    return true;
  }

  void Give(const OwnedName& name, std::span<const std::uint8_t> bytes) {
    ++handed_;
    visitor_.Member(name.View(), bytes);
  }
  void Refuse(const OwnedName& name, LoadReason reason) {
    ++handed_;
    visitor_.Refused(name.View(), std::move(reason));
  }

  static LoadReason Damaged(const char* what, const std::string& message) {
    return {ReasonCode::ArchiveDamaged, std::string("the ") + what + " cannot be read: " + message};
  }

  // An archive whose headers are encrypted in a way the library cannot read
  // fails at its first header; any other failure here is damage.
  static LoadReason HeaderFailure(const OpenedArchive& archive) {
    const std::string message = archive.Message();
    if (Libarchive().read_has_encrypted_entries(archive.Handle()) == 1 && SaysUnsupported(message)) {
      return {ReasonCode::ArchiveUnsupported,
              "the archive is encrypted in a way the archive library cannot read: " + message};
    }
    return Damaged("archive", message);
  }

  // An encrypted member that does not read, where the library says no
  // password opened it, was not opened by any of those tried; one it cannot
  // decrypt at all is unsupported; any other failure is damage, encrypted or
  // not (a member cut short fails so with the right password).
  LoadReason DataFailure(const OpenedArchive& archive, ::archive_entry* entry, bool goesOn) const {
    const std::string message = archive.Message();
    if (Libarchive().entry_is_encrypted(entry) && SaysUnsupported(message)) {
      return {ReasonCode::ArchiveUnsupported,
              "the member is encrypted in a way the archive library cannot read: " + message};
    }
    if (Libarchive().entry_is_encrypted(entry) && SaysPassphrase(message)) {
      const std::string tried = passwords_.size() == 1 ? "the password tried does not open it"
                                                       : "none of the " + std::to_string(passwords_.size()) +
                                                             " passwords tried opens it";
      return {ReasonCode::ArchivePassword, "the member is encrypted and " + tried + ": " + message};
    }
    LoadReason damaged = Damaged("member", message);
    if (!goesOn) damaged.detail += "; the rest of its archive is not read";
    return damaged;
  }

  LoadReason TooLarge(std::uint64_t budget, bool goesOn) const {
    std::string detail = "the member holds more than " + std::to_string(budget) + " bytes, the most held in memory";
    if (budget < largest_) {
      detail += " beside the " + std::to_string(largest_ - budget) + " bytes of the archives that hold it";
    }
    if (!goesOn) detail += "; the rest of its archive is not read, as passing over it means decompressing it";
    return {ReasonCode::MemberTooLarge, detail};
  }

  LoadReason Spent() const {
    return {ReasonCode::ArchiveBudget,
            "more than " + std::to_string(mostDecompressed_) + " bytes were decompressed from the archive, the most " +
                "for one archive (" + std::to_string(kDecompressedPerLargestMember) +
                " times the member limit); this member and the rest of the archive are not read"};
  }

  Utf8Locale utf8_;
  std::vector<std::string> passwords_;
  std::uint64_t largest_;
  std::uint64_t mostDecompressed_;
  std::uint64_t decompressed_ = 0;
  bool spent_ = false;       // the archive decompressed to mostDecompressed_: nothing more is read
  std::size_t handed_ = 0;   // members handed to the visitor, good or not
  MemberVisitor& visitor_;
};

}  // namespace

bool ReadsArchives() { return true; }

bool ReadArchive(ByteSource& opened, const ArchiveOptions& options, MemberVisitor& visitor) {
  return Walk(options, visitor).Read(opened);
}

bool ReadArchive(std::span<const std::uint8_t> bytes, const ArchiveOptions& options, MemberVisitor& visitor) {
  return Walk(options, visitor).Read(bytes);
}

}  // namespace brasq::archives
