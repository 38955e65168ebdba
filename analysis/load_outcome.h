#pragma once
// What a load came to: loaded, rejected (not a VB6 image of the kind that can
// be listed) or unreadable (could not be opened, or damaged), and why.
#include <optional>
#include <string>
#include <string_view>

namespace brasq {

enum class LoadStatus { Loaded, Rejected, Unreadable };

// One code for each rule a file can break; each is documented in the README.
// The codes' names are stable: scripts and reports rely on them.
enum class ReasonCode {
  // Rejected: not an image of the accepted kind.
  NoMz,
  LfanewOutOfRange,
  NoPeSignature,
  EntryNotPushCall,
  NoVb5Signature,
  RuntimeNotImported,
  // Unreadable: the file could not be opened or read.
  InvalidPath,
  PathTooLong,
  NotFound,
  AccessDenied,
  SharingViolation,
  NotRegularFile,
  CannotOpen,
  ReadFailed,
  // Unreadable: the file is damaged.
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
};

struct LoadOutcome {
  LoadStatus status = LoadStatus::Loaded;
  std::optional<LoadReason> reason;  // set exactly when the load did not succeed

  static LoadOutcome Loaded() { return {}; }
  static LoadOutcome NotLoaded(LoadReason reason) {
    const LoadStatus status = IsRejection(reason.code) ? LoadStatus::Rejected : LoadStatus::Unreadable;
    return {status, std::move(reason)};
  }
  bool IsLoaded() const { return status == LoadStatus::Loaded; }
};

}  // namespace brasq
