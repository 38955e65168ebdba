#pragma once
// The three output formats of the command line, as the pieces of one path's
// record: what comes before its rows, each row, and what follows them. A
// record is written a piece at a time, so a file with tens of thousands of
// long names is never held whole.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "analysis/load_result.h"
#include "capabilities/capability.h"
#include "platform/file_digests.h"

namespace brasq::record {

// The status of a record: "ok", "rejected" or "error".
std::string_view StatusName(LoadStatus status);

// One path's load, as its record shows it.
struct RecordView {
  std::string_view path;       // UTF-8, as given (quotes not stripped)
  std::string_view pathBytes;  // the path's own bytes when `path` could not spell them exactly; else empty
  const LoadResult& result;
  std::string_view message;    // UTF-8 text of the load's message; empty when loaded
  std::string_view hash;       // the declare hash, when the format shows it and there are rows
  // With capabilities asked for: the rules that fired (none for a load that
  // failed), in report order, and for each row the ones it took part in.
  std::span<const capabilities::Capability> capabilities = {};
  const capabilities::DeclareCapabilities* rowCapabilities = nullptr;
  // With digests asked for: those of the file's bytes, or none when they
  // could not be read (a file that did not open).
  const FileDigests* digests = nullptr;
  // For a member of an archive: the outer file's path, spelled as `path` is,
  // and the member's names (UTF-8) from the outermost archive inward, which
  // `path` joins to it with '!'. Empty for any other path.
  std::string_view archive = {};
  std::span<const std::string> member = {};
};

// What the records of a run hold beyond their rows, as its options ask.
struct RecordFields {
  bool capabilities = false;  // the rules that fired, after the declare hash
  bool digests = false;       // the MD5, SHA-1 and SHA-256 of the file's bytes
};

class RecordFormat {
 public:
  virtual ~RecordFormat() = default;

  // Once, before the first record (the CSV header).
  virtual void Begin(std::string& /*out*/) const {}
  // Whether records show the declare hash (then the run works it out first).
  virtual bool ShowsHash() const { return false; }
  virtual void Head(std::string& out, const RecordView& record) const = 0;
  // The row of declare `index` of the record's result.
  virtual void Row(std::string& out, const RecordView& record, std::size_t index) const = 0;
  virtual void Tail(std::string& out, const RecordView& record) const = 0;

  // Sections (the text format's files): whether a record of `status` begins
  // one, its heading when the run shows headings, and what goes before every
  // section but the first.
  virtual bool OpensSection(LoadStatus /*status*/) const { return false; }
  virtual void Heading(std::string& /*out*/, std::string_view /*path*/) const {}
  virtual std::string_view SectionSeparator() const { return {}; }
  // Whether a record whose declare hash an earlier record had is left out
  // (YARA refuses two rules of one name).
  virtual bool OncePerDeclareHash() const { return false; }
};

// Rows as the window's copy lays them out, "(no declares)" for a loaded image
// without rows; each loaded file a section.
std::unique_ptr<RecordFormat> MakeTextFormat(const RecordFields& fields = {});
// One JSON object a path, failed paths included.
std::unique_ptr<RecordFormat> MakeJsonlFormat(const RecordFields& fields = {});
// RFC 4180: header path,function,library,declhash,status,reason (then the
// fields asked for) and one CRLF record a row; a path without rows (not
// loaded, or no declares) has one record with empty function, library and
// declhash.
std::unique_ptr<RecordFormat> MakeCsvFormat(const RecordFields& fields = {});
// For each loaded image with declares, the YARA rule of its declares (record/yara_rule.h).
std::unique_ptr<RecordFormat> MakeYaraFormat();

}  // namespace brasq::record
