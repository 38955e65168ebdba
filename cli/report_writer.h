#pragma once
// The three output formats of the command line. The run hands each writer one
// path at a time, as soon as its load has finished, so a writer never holds
// more than the path in hand.
#include <iosfwd>
#include <memory>
#include <span>
#include <string_view>

#include "analysis/load_result.h"

namespace brasq::cli {

enum class ReportStatus { Ok, Rejected, Error };

struct PathReport {
  std::string_view path;               // UTF-8, as given (quotes not stripped)
  ReportStatus status;
  std::string_view message;            // UTF-8 text of the message; empty when loaded
  const LoadReason* reason;            // why it did not load; null when loaded
  std::span<const Declare> imports;    // the rows; empty unless loaded
};

// A writer is set once by Begin; from then on it writes the records of many
// paths at once, from several threads, each into the stream it is given. What
// goes between two files depends on the files before, which only the run
// knows: the writer says where a section begins and what separates sections.
class ReportWriter {
 public:
  virtual ~ReportWriter() = default;
  // Once, before the first path, to the report; `severalPaths` when the run has two or more.
  virtual void Begin(std::ostream& out, bool severalPaths) = 0;
  virtual void Write(std::ostream& out, const PathReport& report) const = 0;
  // Whether the record of a path of `status` begins a section, and what the
  // run writes before every section but the first.
  virtual bool OpensSection(ReportStatus /*status*/) const { return false; }
  virtual std::string_view SectionSeparator() const { return {}; }
};

// Rows as the window's copy lays them out; with several paths each loaded path
// gets a "==> PATH <==" heading and a blank line separates files.
std::unique_ptr<ReportWriter> MakeTextReport();
// One JSON object a path, failed paths included; a loaded one carries its
// declare hash ("declhash", null without rows).
std::unique_ptr<ReportWriter> MakeJsonlReport();
// RFC 4180: header path,function,library,declhash and one CRLF record a row,
// each repeating its file's declare hash.
std::unique_ptr<ReportWriter> MakeCsvReport();

}  // namespace brasq::cli
