/*
 * Maps each reason code to its stable short name and sorts codes into rejections and errors; both
 * rest on the order of ReasonCode in load_result.h, and LoadResult::NotLoaded uses IsRejection to
 * choose between Rejected and Error.
 */
#include "analysis/load_result.h"

namespace brasq {

std::string_view ReasonCodeName(ReasonCode code) {
  switch (code) {
    case ReasonCode::NoMz: return "no-mz";
    case ReasonCode::LfanewOutOfRange: return "lfanew-out-of-range";
    case ReasonCode::NoPeSignature: return "no-pe-signature";
    case ReasonCode::NotThirtyTwoBit: return "not-32-bit";
    case ReasonCode::EntryNotPushCall: return "entry-not-push-call";
    case ReasonCode::NoVb5Signature: return "no-vb5-signature";
    case ReasonCode::RuntimeNotImported: return "runtime-not-imported";
    case ReasonCode::InvalidPath: return "invalid-path";
    case ReasonCode::PathTooLong: return "path-too-long";
    case ReasonCode::NotFound: return "not-found";
    case ReasonCode::AccessDenied: return "access-denied";
    case ReasonCode::SharingViolation: return "sharing-violation";
    case ReasonCode::NotRegularFile: return "not-a-regular-file";
    case ReasonCode::CannotOpen: return "cannot-open";
    case ReasonCode::ReadFailed: return "read-failed";
    case ReasonCode::InputTooLarge: return "input-too-large";
    case ReasonCode::FolderUnreadable: return "folder-unreadable";
    case ReasonCode::ArchiveDamaged: return "archive-damaged";
    case ReasonCode::ArchivePassword: return "archive-password";
    case ReasonCode::ArchiveUnsupported: return "archive-unsupported";
    case ReasonCode::ArchiveTooDeep: return "archive-too-deep";
    case ReasonCode::MemberTooLarge: return "member-too-large";
    case ReasonCode::ArchiveBudget: return "archive-budget";
    case ReasonCode::TooManySections: return "too-many-sections";
    case ReasonCode::SectionTableCutOff: return "section-table-cut-off";
    case ReasonCode::ExportCountOutOfRange: return "export-count-out-of-range";
    case ReasonCode::UnloadExportOutsideFunctions: return "unload-export-outside-functions";
    case ReasonCode::InvalidOffset: return "invalid-offset";
    case ReasonCode::NameTooLong: return "name-too-long";
    case ReasonCode::ExternalCountOutOfRange: return "external-count-out-of-range";
    case ReasonCode::TableCutOff: return "table-cut-off";
  }
  // Reached only for a value outside the enumeration, such as an integer cast to ReasonCode; every
  // enumerator has its own case above.
  return "unknown";
}

// Rests on the rejection codes coming first: NotThirtyTwoBit, fourth, is at most
// RuntimeNotImported and rejects, while InvalidPath, right after it, does not. A new rejection
// code must go before RuntimeNotImported or this comparison misses it.
bool IsRejection(ReasonCode code) { return code <= ReasonCode::RuntimeNotImported; }

}  // namespace brasq
