#include "scan/scanner.h"

#include <type_traits>
#include <utility>

#include "archives/content_loader.h"
#include "platform/path_utf8.h"
#include "platform/utf8.h"
#include "scan/declare_hash.h"

namespace brasq::scan {

// The archive reader's loads, each turned into its record.
class Scanner::MemberRecords final : public archives::LoadVisitor {
 public:
  MemberRecords(Scanner& scanner, RecordVisitor& visitor) : scanner_(scanner), visitor_(visitor) {}

  void Loaded(const archives::MemberName& name, const LoadResult& result, const FileDigests* digests) override {
    if (visited_) visited_ = scanner_.Visit(result, digests, visitor_, &name);
  }
  bool Wanted() const override { return visited_ && !scanner_.Stopped(); }

  // Whether every record was visited in full.
  bool Visited() const { return visited_; }

 private:
  Scanner& scanner_;
  RecordVisitor& visitor_;
  bool visited_ = true;
};

Scanner::Scanner(ScanOptions options, const std::atomic<bool>* stop) : stop_(stop) { SetOptions(std::move(options)); }

void Scanner::SetOptions(ScanOptions options) {
  options_ = std::move(options);
  matcher_.reset();
  if (options_.rules) matcher_.emplace(*options_.rules, stop_);
  loader_.TakeDigests(options_.digests);
}

bool Scanner::Scan(const Input& input, RecordVisitor& visitor) {
  path_ = PathToUtf8(input.path);
  if (input.cutShort) {
    path_ += kCutShort;
    pathBytes_.clear();
  } else {
    pathBytes_ = PathBytesUnlessUtf8(input.path, path_);
  }
  if (const auto* reason = std::get_if<LoadReason>(&input.source)) {
    return Visit(LoadResult::NotLoaded(*reason), nullptr, visitor);
  }
  const FileDigests* digests = nullptr;
  if (options_.archives) {
    MemberRecords members(*this, visitor);
    if (const auto* bytes = std::get_if<std::span<const std::uint8_t>>(&input.source)) {
      archives::LoadContent(loader_, *bytes, *options_.archives, members);
    } else if (const auto* file = std::get_if<FileInFolder>(&input.source)) {
      archives::LoadContent(loader_, *file->folder, PathText(file->name), *options_.archives, members);
    } else {
      archives::LoadContent(loader_, PathText(std::get<PathView>(input.source)), *options_.archives, members);
    }
    return members.Visited();
  }
  const LoadResult result = std::visit(
      [this](const auto& source) -> LoadResult {
        using Source = std::decay_t<decltype(source)>;
        if constexpr (std::is_same_v<Source, FileInFolder>) {
          return loader_.Load(*source.folder, source.name);
        } else if constexpr (std::is_same_v<Source, LoadReason>) {
          return LoadResult::NotLoaded(source);
        } else {
          return loader_.Load(source);
        }
      },
      input.source);
  if (loader_.Digests()) digests = &*loader_.Digests();
  return Visit(result, digests, visitor);
}

bool Scanner::Visit(const LoadResult& result, const FileDigests* digests, RecordVisitor& visitor,
                    const archives::MemberName* member) {
  std::string_view path = path_;
  std::string_view pathBytes = pathBytes_;
  MemberOf memberOf;
  // A member's name is shown like any path: its bytes as UTF-8, U+FFFD where
  // they are not, and then the path's own bytes beside it, with the name as
  // stored where the archive library altered it. An empty name is the archive
  // itself.
  if (member && !member->shown.empty()) {
    const std::string shown = Utf8FromBytes(member->shown);
    const std::string_view stored = member->stored.empty() ? member->shown : member->stored;
    memberPath_ = archives::JoinMemberPath(path_, shown);
    memberBytes_.clear();
    if (!pathBytes_.empty() || shown != stored) {
      memberBytes_ = archives::JoinMemberPath(pathBytes_.empty() ? path_ : pathBytes_, stored);
    }
    memberParts_.clear();
    for (const std::string& part : member->parts) memberParts_.push_back(Utf8FromBytes(part));
    path = memberPath_;
    pathBytes = memberBytes_;
    memberOf = {path_, *member, memberParts_};
  }
  message_.clear();
  std::optional<std::string_view> hash;
  if (result.IsLoaded()) {
    if (options_.declareHash) {
      hash_ = DeclareHash(result.declares, stop_).value_or(std::string());
      if (Stopped()) return false;
      hash = hash_;
    }
  } else {
    message_ = Utf8FromUtf16(MessageText(result.status));
  }
  Record record{path, pathBytes, memberOf, result, message_, hash, {options_.digests, digests}, {}};
  std::optional<capabilities::DeclareCapabilities> rows;
  if (matcher_) {
    record.capabilities.asked = true;
    record.capabilities.found = matcher_->Match(result);
    if (Stopped()) return false;
    rows.emplace(record.capabilities.found, result.declares.size());
    record.capabilities.rows = &*rows;
  }
  return visitor.Visit(record);
}

}  // namespace brasq::scan
