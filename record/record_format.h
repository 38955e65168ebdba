#pragma once
// The output formats of the command line, as the pieces of one record (a
// scan::Record): what comes before its rows, each row, and what follows them;
// and, for a run, the document its records go into. A record is written a
// piece at a time, so a file with tens of thousands of long names is never
// held whole.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "analysis/load_result.h"
#include "record/yara_rule.h"
#include "scan/record.h"

namespace brasq::record {

// The status of a record: "ok", "rejected" or "error".
std::string_view StatusName(LoadStatus status);

// What the records of a run hold beyond their rows, as its options ask.
struct RecordFields {
  bool capabilities = false;  // the rules that fired, after the declare hash
  bool digests = false;       // the MD5, SHA-1 and SHA-256 of the file's bytes
  bool project = false;       // the project's facts (jsonl, text) or name (csv)
};

// What a document needs to know of a record before its text.
struct RecordStart {
  LoadStatus status = LoadStatus::Loaded;
  std::string_view path;  // UTF-8, as the record shows it
  std::string_view key;   // the format's Key of the record
};

// The document of one run, its records given in output order by one thread at
// a time: what goes before the first, between them, and which are left out.
class DocumentWriter {
 public:
  virtual ~DocumentWriter() = default;

  // Once, before the first record (the CSV header).
  virtual void Begin(std::string& /*out*/) {}
  // Before each record: what goes ahead of it (the text format's section
  // separator and heading); false when the record is left out of the document
  // (YARA refuses two rules of one name).
  virtual bool Before(std::string& /*out*/, const RecordStart& /*start*/) { return true; }
};

class RecordFormat {
 public:
  virtual ~RecordFormat() = default;

  // A document for one run; `headings`: the text format shows a heading above
  // each file (the run may give more than one).
  virtual std::unique_ptr<DocumentWriter> NewDocument(bool /*headings*/) const {
    return std::make_unique<DocumentWriter>();
  }
  // Whether records show the declare hash and set hash (then the scan works
  // them out).
  virtual bool ShowsHash() const { return false; }
  // What the document tells the record apart by (YARA's rule name), worked
  // out before its text; empty for none.
  virtual std::string Key(const scan::Record& /*record*/) const { return {}; }
  // The pieces of one record; each may be called from any thread.
  virtual void Head(std::string& out, const scan::Record& record) const = 0;
  // The row of declare `index` of the record's result.
  virtual void Row(std::string& out, const scan::Record& record, std::size_t index) const = 0;
  virtual void Tail(std::string& out, const scan::Record& record) const = 0;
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
// For each loaded image, the YARA rule of its declares, or a comment saying why
// it has none (record/yara_rule.h); an image whose rule name an earlier one
// had is left out.
std::unique_ptr<RecordFormat> MakeYaraFormat(const YaraMinimum& minimum = {});

}  // namespace brasq::record
