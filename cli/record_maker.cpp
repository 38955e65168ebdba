#include "cli/record_maker.h"

#include <vector>

#include "record/declare_hash.h"
#include "cli/path_to_open.h"
#include "record/text_pieces.h"
#include "platform/path_utf8.h"
#include "platform/utf8.h"
#ifdef BRASQ_ARCHIVES
#include "archives/content_loader.h"
#endif

namespace brasq::cli {
namespace {


// Why a list line was not opened as a path.
LoadReason TooLongForAPath() {
#ifdef _WIN32
  const std::string longest = std::to_string(kLongestPath) + " UTF-16 units";
#else
  const std::string longest = std::to_string(kLongestPath) + " bytes";
#endif
  return {ReasonCode::PathTooLong,
          "the list line is longer than the longest path the system accepts (" + longest + ")"};
}

#ifdef BRASQ_ARCHIVES
// The records of what a path holds with --archives: each member of an
// archive, shown as ARCHIVE!MEMBER (the member's path as the archive library
// gives it) and, in the records that carry them, with the archive's path and
// the member's names apart; or the path's own record when it holds no archive.
class ArchiveMembers final : public archives::LoadVisitor {
 public:
  // `archivePath` is the archive's path as its records show it, `archiveBytes`
  // its own bytes when that text could not spell them (else empty).
  ArchiveMembers(RecordMaker& maker, std::string_view archivePath, std::string_view archiveBytes, RecordOutput output)
      : maker_(maker), archivePath_(archivePath), archiveBytes_(archiveBytes), output_(output) {}

  // A member's name is shown like any path: its bytes as UTF-8, U+FFFD where
  // they are not, and then the path's own bytes beside it, with the name as
  // stored where the archive library altered it. An empty name is the archive
  // itself.
  void Loaded(const archives::MemberName& name, const LoadResult& result, const FileDigests* digests) override {
    if (!written_) return;
    path_.assign(archivePath_);
    pathBytes_.clear();
    member_.clear();
    if (!name.shown.empty()) {
      const std::string shown = Utf8FromBytes(name.shown);
      const std::string_view stored = name.stored.empty() ? name.shown : name.stored;
      path_ = archives::JoinMemberPath(archivePath_, shown);
      if (!archiveBytes_.empty() || shown != stored) {
        pathBytes_ = archives::JoinMemberPath(archiveBytes_.empty() ? archivePath_ : archiveBytes_, stored);
      }
      for (const std::string& part : name.parts) member_.push_back(Utf8FromBytes(part));
    }
    written_ = maker_.Write(path_, name.shown.empty() ? archiveBytes_ : pathBytes_, result, digests, output_,
                            {archivePath_, member_});
  }
  bool Wanted() const override { return written_ && !maker_.Stopped(); }

  // Whether every record was written in full.
  bool Written() const { return written_; }

 private:
  RecordMaker& maker_;
  std::string_view archivePath_;
  std::string_view archiveBytes_;
  RecordOutput output_;
  std::string path_;
  std::string pathBytes_;
  std::vector<std::string> member_;
  bool written_ = true;
};
#endif

}  // namespace

bool RecordMaker::Make(const RunPath& path, RecordOutput output) {
  std::string text = PathToUtf8(path.path);
  std::string bytes = PathBytesUnlessUtf8(path.path, text);
  if (path.folderError) {
    // The files it holds go unlisted: the folder gets a record of its own.
    return Write(text, bytes,
                 LoadResult::NotLoaded({ReasonCode::FolderUnreadable,
                                        "cannot read the folder: " + path.folderError.message()}),
                 nullptr, output);
  }
  if (path.tooLong) {
    text += record::kCutShort;
    return Write(text, {}, LoadResult::NotLoaded(TooLongForAPath()), nullptr, output);
  }
  if (path.standardInput) {
    if (std::optional<LoadReason> unread = input_.Read(standardInput_, kLargestInputImage)) {
      return Write(text, bytes, LoadResult::NotLoaded(std::move(*unread)), nullptr, output);
    }
  }
#ifdef BRASQ_ARCHIVES
  if (archives_) {
    ArchiveMembers members(*this, text, bytes, output);
    if (path.standardInput) {
      archives::LoadContent(loader_, input_.Bytes(), *archives_, members);
    } else if (path.folder) {
      archives::LoadContent(loader_, *path.folder, path.name, *archives_, members);
    } else {
      archives::LoadContent(loader_, PathToOpen(path.path), *archives_, members);
    }
    return members.Written();
  }
#endif
  const LoadResult result = path.standardInput ? loader_.Load(input_.Bytes())
                            : path.folder      ? loader_.Load(*path.folder, path.name)
                                               : loader_.Load(PathToOpen(path.path));
  return Write(text, bytes, result, LoadDigests(), output);
}

bool RecordMaker::Write(std::string_view path, std::string_view pathBytes, const LoadResult& result,
                        const FileDigests* digests, RecordOutput output, MemberOf member) {
  outcome_.path.assign(path);
  pathBytes_.assign(pathBytes);
  outcome_.status = result.status;
  hash_.clear();
  if (result.IsLoaded()) {
    message_.clear();
    outcome_.errorLine.clear();
    if (format_.ShowsHash() || summarize_) {
      hash_ = record::DeclareHash(result.declares, &stop_).value_or(std::string());
      if (Stopped()) return false;
    }
  } else {
    message_ = Utf8FromUtf16(MessageText(result.status));
    outcome_.errorLine = outcome_.path + ": " + message_ + " (" + std::string(ReasonCodeName(result.reason->code)) +
                         ": " + result.reason->detail + ")";
  }
  outcome_.declareHash.assign(hash_);
  record::RecordView record{outcome_.path, pathBytes_, result, message_, hash_};
  record.digests = digests;
  record.archive = member.archive;
  record.member = member.names;
  std::optional<capabilities::DeclareCapabilities> rowCapabilities;
  if (matcher_) {
    record.capabilities = matcher_->Match(result);
    if (Stopped()) return false;
    rowCapabilities.emplace(record.capabilities, result.declares.size());
    record.rowCapabilities = &*rowCapabilities;
  }
  if (summarize_) {
    RecordFacts& facts = outcome_.facts;
    facts.reason = result.reason ? std::optional(result.reason->code) : std::nullopt;
    facts.member = !member.names.empty();
    GatherDeclaredNames(result.declares, facts);
    facts.rules.clear();
    for (const capabilities::Capability& fired : record.capabilities) AppendName(facts.rules, fired.rule->name);
  }
  output.sink.Open(outcome_);

  std::string& text = output.text;
  format_.Head(text, record);
  for (std::size_t row = 0; row < result.declares.size(); ++row) {
    if ((row + 1) % record::kRowsBetweenStops == 0 && Stopped()) return false;
    format_.Row(text, record, row);
    if (text.size() >= output.spillAt && !output.sink.Spill(text)) return false;
  }
  format_.Tail(text, record);
  return output.sink.Close(outcome_, text);
}

}  // namespace brasq::cli
