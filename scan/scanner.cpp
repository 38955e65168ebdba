#include "scan/scanner.h"

#include <type_traits>
#include <utility>

#include "archives/content_loader.h"
#include "platform/path_utf8.h"
#include "platform/utf8.h"
#include "scan/declare_hash.h"
#include "scan/declare_set.h"

namespace brasq::scan {
namespace {

std::span<const PeImport> ImportsOf(const BeyondDeclares& beyond) {
  return beyond.imports ? std::span<const PeImport>(beyond.imports->imports) : std::span<const PeImport>();
}

std::span<const ProjectComponent> ComponentsOf(const ProjectFacts* project) {
  if (!project || !project->components) return {};
  return *project->components;
}

}  // namespace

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
  // The PE imports are read with every load: a record lists them beside the
  // declares, and rules match them. They lie beside the VB header, which
  // validation has read already, so they cost next to nothing; the project's
  // facts lie further, and are read only when asked for or when a rule names a
  // component.
  loader_.ReadImports(true);
  loader_.ReadProject(options_.project || (options_.rules && options_.rules->NamesComponents()));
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
  std::optional<std::string_view> set;
  if (result.IsLoaded()) {
    if (options_.declareHash) {
      hash_ = DeclareHash(result.declares, stop_).value_or(std::string());
      if (Stopped()) return false;
      set_ = DeclareSet(result.declares, stop_).value_or(std::string());
      if (Stopped()) return false;
      hash = hash_;
      set = set_;
    }
  } else {
    message_ = Utf8FromUtf16(MessageText(result.status));
  }
  Record record{path, pathBytes, memberOf, result, message_, hash, {options_.digests, digests}, {}, {}, set};
  // A loaded result is the loader's last load; any other (an input never
  // read, an archive's own record) leaves the loader's last facts aside.
  const ProjectFacts* project = nullptr;
  if (result.IsLoaded()) {
    if (loader_.Project()) project = &*loader_.Project();
    if (loader_.Imports()) record.beyond.imports = &*loader_.Imports();
    if (options_.project) record.beyond.project = project;
  }
  std::optional<capabilities::DeclareCapabilities> rows;
  if (matcher_) {
    record.capabilities.asked = true;
    if (result.IsLoaded()) record.capabilities.matched = {result.declares, ImportsOf(record.beyond), ComponentsOf(project)};
    record.capabilities.found = matcher_->Match(result, record.capabilities.matched.imports,
                                                record.capabilities.matched.components);
    if (Stopped()) return false;
    rows.emplace(record.capabilities.found, result.declares.size());
    record.capabilities.rows = &*rows;
  }
  return visitor.Visit(record);
}

}  // namespace brasq::scan
