#pragma once
// What a load came to: loaded, rejected (not a VB6 image of the kind that can
// be listed) or unreadable (could not be opened, or damaged), why, and the
// declared functions it found.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brasq {

enum class LoadStatus { Loaded, Rejected, Error };

// One code for each rule a file can break; each is documented in the README.
// The codes' names are stable: scripts and reports rely on them.
enum class ReasonCode {
  // Rejected: not an image of the accepted kind.
  NoMz,
  LfanewOutOfRange,
  NoPeSignature,
  NotThirtyTwoBit,
  EntryNotPushCall,
  NoVb5Signature,
  RuntimeNotImported,
  // Error: the file could not be opened or read.
  InvalidPath,
  PathTooLong,
  NotFound,
  AccessDenied,
  SharingViolation,
  NotRegularFile,
  CannotOpen,
  ReadFailed,
  InputTooLarge,
  // Error: a folder of a --recursive walk could not be read.
  FolderUnreadable,
  // Error: a member of an archive (or the archive) could not be read.
  ArchiveDamaged,
  ArchivePassword,
  ArchiveUnsupported,
  ArchiveTooDeep,
  MemberTooLarge,
  ArchiveBudget,
  // Error: the file is damaged.
  TooManySections,
  SectionTableCutOff,
  ExportCountOutOfRange,
  UnloadExportOutsideFunctions,
  InvalidOffset,
  NameTooLong,
  ExternalCountOutOfRange,
  TableCutOff,
};

inline constexpr ReasonCode kLastReasonCode = ReasonCode::TableCutOff;

// The stable short name of a code, such as "no-mz".
std::string_view ReasonCodeName(ReasonCode code);
// Whether the code rejects the file (rather than finding it unreadable).
bool IsRejection(ReasonCode code);

struct LoadReason {
  ReasonCode code;
  std::string detail;  // an English sentence naming the rule and the offset or value found
  // A library whose import table, read to its end, names no VB runtime: it is
  // rejected as not a VB6 image, whichever rule its load broke first (the
  // code says which), rather than reported as a damaged one.
  bool notVisualBasic = false;
};

// One declared function (a `Declare ... Lib` statement), its names as the
// bytes stored in the image.
struct Declare {
  std::string_view function;  // as stored; "#N" for a declare made by ordinal
  std::string_view library;   // as stored, with ".dll" appended when it holds no "."
  // The ordinal of a declare made by ordinal (`Alias "#N"`), else 0.
  std::uint16_t ordinal = 0;

  friend bool operator==(const Declare&, const Declare&) = default;
};

struct LoadResult {
  LoadStatus status = LoadStatus::Loaded;
  std::optional<LoadReason> reason;  // set exactly when the load did not succeed
  // In external-table order; empty unless loaded. Views into the storage of
  // the loader that made the result (see Loader).
  std::span<const Declare> declares;

  static LoadResult Loaded(std::span<const Declare> declares) { return {LoadStatus::Loaded, std::nullopt, declares}; }
  static LoadResult NotLoaded(LoadReason reason) {
    const LoadStatus status =
        IsRejection(reason.code) || reason.notVisualBasic ? LoadStatus::Rejected : LoadStatus::Error;
    return {status, std::move(reason), {}};
  }
  bool IsLoaded() const { return status == LoadStatus::Loaded; }
};

// The message a front end shows for a load that did not succeed: the format
// message for a rejected file, the open-error message for any other failure.
constexpr std::u16string_view kFormatMessage = u"格式错误，不是有效的VB文件";
constexpr std::u16string_view kOpenErrorMessage = u"打开文件出错";
constexpr std::u16string_view MessageText(LoadStatus status) {
  return status == LoadStatus::Rejected ? kFormatMessage : kOpenErrorMessage;
}

}  // namespace brasq
