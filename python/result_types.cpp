/*
 * Binds Result, the Python view of one scanned path or archive member, and Reason, why a load
 * failed. A Result owns its record and works out the costly parts once, when first asked for: the
 * declare hash, the declare set and the built-in capabilities are cached in members. A value the
 * worker already computed is used from the record instead. Work whose cost grows with the declare
 * names lets go of the GIL once those names reach a megabyte. to_dict builds the command line's
 * jsonl record and parses it with json.loads.
 */
#include "python/result_types.h"

#include <optional>
#include <span>
#include <string>

#include "archives/archive_reader.h"
#include "capabilities/matcher.h"
#include "platform/utf8.h"
#include "python/arguments.h"
#include "python/capability_types.h"
#include "python/declare_row.h"
#include "python/project_types.h"
#include "record/jsonl_record.h"
#include "record/record_format.h"
#include "scan/declare_hash.h"
#include "scan/declare_set.h"

namespace brasq::python {
namespace py = pybind11;

namespace {

// A repr lists this many rows at most: a hostile table holds 32,768.
constexpr std::size_t kRowsInRepr = 10;
// Names of fewer bytes are hashed, matched and their record made with the GIL held:
// well under a millisecond, less than taking the GIL back from a busy thread
// can cost (its switch interval, 5 ms by default).
constexpr std::size_t kNameBytesUnderTheGil = std::size_t{1} << 20;

// Whether hashing, matching or writing out `declares` is worth letting other
// Python threads run meanwhile.
bool WorthLettingGo(std::span<const Declare> declares) {
  // Sums library and function name lengths and stops as soon as the limit is met. For example,
  // declares of 600 bytes each reach 1,048,576 at the 1,748th, whatever follows.
  std::size_t bytes = 0;
  for (const Declare& names : declares) {
    bytes += names.library.size() + names.function.size();
    if (bytes >= kNameBytesUnderTheGil) return true;
  }
  return false;
}

struct ReasonValue {
  std::string code;
  std::string detail;

  // Both fields are shown through Python's own repr of a str, so quotes and escapes match
  // Python's.
  std::string Repr() const { return "Reason(code=" + ReprOf(py::str(code)) + ", detail=" + ReprOf(py::str(detail)) + ")"; }
  // The defaulted equality compares code and then detail, which is what the bound __eq__ uses.
  friend bool operator==(const ReasonValue&, const ReasonValue&) = default;
};

}  // namespace

namespace {

// Bytes of a path as os.fsdecode turns them into a str.
py::str FileSystemText(std::string_view bytes) {
  // Takes the new reference; a decoding failure leaves a Python error set, which is raised.
  const py::object text = py::reinterpret_steal<py::object>(
      PyUnicode_DecodeFSDefaultAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size())));
  if (!text) throw py::error_already_set();
  // Borrowing adds a reference, so the str outlives `text`.
  return py::reinterpret_borrow<py::str>(text);
}

}  // namespace

Result::Result(py::str shown, std::optional<py::str> archive, scan::OwnedRecord record)
    : shown_(std::move(shown)), archive_(std::move(archive)), record_(std::move(record)) {}

Result Result::Of(const py::str& shown, PathView path, scan::OwnedRecord record) {
  // A path that is not an archive member keeps the name it was given and has no archive.
  if (!record.IsMember()) return Result(shown, std::nullopt, std::move(record));
  // For a member, the shown path is the archive path joined with the member's names, decoded as
  // os.fsdecode does, and the given name moves to archive.
  py::str memberShown = FileSystemText(archives::JoinMemberPath(path, record.MemberShown()));
  return Result(std::move(memberShown), shown, std::move(record));
}

const std::string& Result::OfDeclares(const std::optional<std::string>& scanned, std::optional<std::string>& kept,
                                      HashOfDeclares hash) const {
  // A value the scan already computed is used as is; `kept` caches only values worked out here.
  if (scanned) return *scanned;
  if (!kept) {
    const std::span<const Declare> declares = Owned()->Declares();
    std::string value;
    {
      // The GIL is released only for a large table; for a small one, taking it back could cost
      // more than the hashing.
      std::optional<py::gil_scoped_release> release;
      if (WorthLettingGo(declares)) release.emplace();
      // A hash that gives nothing becomes the empty string, which DeclHash and DeclSet then show
      // as None.
      value = hash(declares, nullptr).value_or(std::string());
    }
    // Another thread may have set it while this one hashed.
    if (!kept) kept = std::move(value);
  }
  return *kept;
}

// Hash and Set share OfDeclares and differ only in the scanned value, the cache and the function
// that computes it.
const std::string& Result::Hash() const { return OfDeclares(record_.DeclareHash(), hash_, &scan::DeclareHash); }

const std::string& Result::Set() const { return OfDeclares(record_.DeclareSet(), set_, &scan::DeclareSet); }

py::object Result::Archive() const { return archive_ ? py::object(*archive_) : py::none(); }

py::object Result::Member() const {
  // A record that is not a member has no names, and gives None rather than an empty list.
  if (!record_.IsMember()) return py::none();
  py::list names;
  // As a path's bytes become its str: os.fsdecode.
  for (const std::string& name : record_.MemberNames()) names.append(FileSystemText(name));
  return names;
}

py::str Result::Status() const { return py::str(std::string(record::StatusName(Owned()->Status()))); }

py::object Result::Message() const {
  // A message and a reason exist only for a load that failed, so their absence means ok.
  if (!Owned()->Reason()) return py::none();
  return py::str(std::string(record_.View().message));
}

py::object Result::Reason() const {
  const std::optional<LoadReason>& reason = Owned()->Reason();
  if (!reason) return py::none();
  return py::cast(ReasonValue{std::string(ReasonCodeName(reason->code)), reason->detail});
}

py::list Result::Declares() const {
  py::list rows;
  for (const Declare& names : Owned()->Declares()) rows.append(py::cast(DeclareRow{Owned(), names}));
  return rows;
}

py::object Result::DeclHash() const {
  // None for a failed load and also for a hash that came out empty.
  if (Owned()->Reason() || Hash().empty()) return py::none();
  return py::str(Hash());
}

py::object Result::DeclSet() const {
  if (Owned()->Reason() || Set().empty()) return py::none();
  return py::str(Set());
}

// A pointer to a member lets md5, sha1 and sha256 share one getter; None when the load computed no
// digests.
py::object Result::Digest(std::string FileDigests::*digest) const {
  if (!record_.Digests()) return py::none();
  return py::str(*record_.Digests().*digest);
}

capabilities::Calls Result::Calls() const {
  // Gathers what the rules match against: the declares, the PE imports and the project's
  // components, the last two left empty when absent.
  capabilities::Calls calls{Owned()->Declares(), {}, {}};
  if (record_.Imports()) calls.imports = record_.Imports()->imports;
  if (record_.Project() && record_.Project()->components) calls.components = *record_.Project()->components;
  return calls;
}

capabilities::OwnedCapabilities Result::Match(const capabilities::RuleSet& rules) const {
  std::optional<py::gil_scoped_release> release;
  // The release lasts until Match returns, covering both the matcher's construction and its match.
  if (WorthLettingGo(Owned()->Declares())) release.emplace();
  capabilities::Matcher matcher(rules);
  // A record that did not load is matched on its view, not on gathered calls.
  if (!Owned()->View().IsLoaded()) return capabilities::OwnedCapabilities(matcher.Match(Owned()->View()));
  return capabilities::OwnedCapabilities(matcher.Match(Calls()));
}

// Matched once per Result against the built-in rules, whereas CapabilitiesOf matches other rules
// afresh on each call.
const capabilities::OwnedCapabilities& Result::BuiltinCapabilities() const {
  if (!builtin_) {
    capabilities::OwnedCapabilities found = Match(capabilities::BuiltinRuleSet());
    // Another thread may have set it while this one matched.
    if (!builtin_) builtin_ = std::move(found);
  }
  return *builtin_;
}

// Built as a new list on every use, from the cached matches.
py::list Result::Capabilities() const { return CapabilityList(BuiltinCapabilities().Found(), Owned(), Calls()); }

py::list Result::CapabilitiesOf(const capabilities::RuleSet& rules) const {
  return CapabilityList(Match(rules).Found(), Owned(), Calls());
}

py::list Result::PeImports() const {
  py::list imports;
  if (record_.Imports()) {
    for (const PeImport& imported : record_.Imports()->imports) imports.append(PeImportOf(imported));
  }
  return imports;
}

py::object Result::Project() const { return record_.Project() ? ProjectOf(*record_.Project()) : py::none(); }

py::object Result::ToDict(bool withCapabilities, bool withProject) const {
  // A local record, so the hashes and capabilities set below do not reach record_.
  scan::Record record = record_.View();
  // Fills in the hashes, computing them here when the scan left them to the Result.
  record.declareHash = Hash();
  record.declareSet = Set();
  if (withCapabilities) record.capabilities = {true, BuiltinCapabilities().Found(), nullptr, Calls()};
  // As the command line's record without --project, unless asked.
  if (!withProject) record.beyond.project = nullptr;
  // The lambda confines the GIL release to writing the text; the lock is back before the str is
  // built.
  const auto text = [&] {
    std::optional<py::gil_scoped_release> release;
    if (WorthLettingGo(record.result.declares)) release.emplace();
    return record::JsonlRecord(record);
  };
  // The record's own text goes once Python's copy is made: for a hostile table
  // it is a gigabyte. Its parse makes Python objects, which needs the GIL.
  const py::str line(text());
  return py::module_::import("json").attr("loads")(line);
}

std::string Result::Repr() const {
  // Gives text such as Result(path='a.exe', status='ok', declhash=..., declares=[...]).
  std::string text = "Result(path=" + ReprOf(shown_) + ", status=" + ReprOf(Status());
  // A failed load shows its reason in place of the hash and the rows.
  if (Owned()->Reason()) return text + ", reason=" + ReprOf(Reason()) + ")";
  text += ", declhash=" + ReprOf(DeclHash()) + ", declares=[";
  const std::span<const Declare> declares = Owned()->Declares();
  for (std::size_t i = 0; i < declares.size() && i < kRowsInRepr; ++i) {
    if (i > 0) text += ", ";
    text += DeclareRow{Owned(), declares[i]}.Repr();
  }
  // With 25 rows, ten are listed and then ", ... 15 more".
  if (declares.size() > kRowsInRepr) text += ", ... " + std::to_string(declares.size() - kRowsInRepr) + " more";
  return text + "])";
}

void BindResultTypes(py::module_& module) {
  // Reason compares and hashes as the pair of its code and detail.
  py::class_<ReasonValue>(module, "Reason", "Why a file did not load: a stable code and an English sentence.")
      .def_readonly("code", &ReasonValue::code,
                    "The rule's stable short name, such as ``\"no-mz\"`` or ``\"not-found\"`` (the command line's\n"
                    "codes, listed in the README).")
      .def_readonly("detail", &ReasonValue::detail, "An English sentence naming the rule and the offset or value found.")
      .def("__eq__", [](const ReasonValue& a, const ReasonValue& b) { return a == b; }, py::is_operator())
      .def("__hash__", [](const ReasonValue& reason) { return py::hash(py::make_tuple(reason.code, reason.detail)); })
      .def("__repr__", &ReasonValue::Repr);

  py::class_<Result>(module, "Result",
                     "What one load came to: the file's status, why it did not load, and the functions it declares.\n\n"
                     "A Result owns everything it shows: it stays valid after the load, and holds no reference to\n"
                     "the bytes it was loaded from.")
      .def_property_readonly("path", &Result::Path,
                             "The path as given (a bytes path decoded as ``os.fsdecode`` does), or the ``name`` given "
                             "to\n``load_bytes``.")
      .def_property_readonly("archive", &Result::Archive,
                             "For a member of an archive, the archive's path as given to ``load_archive`` (or the\n"
                             "``name`` given to ``load_archive_bytes``); ``None`` for anything else, the archive's "
                             "own\nResult included.")
      .def_property_readonly("member", &Result::Member,
                             "For a member of an archive, its names from the outermost archive inward, a new ``list``\n"
                             "of ``str`` (``['inner.7z', 'x.exe']``): ``path`` is ``archive`` and these joined with "
                             "``!``,\nso a ``!`` inside a name is told from a join. ``None`` for anything else.")
      .def_property_readonly("status", &Result::Status,
                             "``\"ok\"`` (loaded), ``\"rejected\"`` (not a VB6 image of the kind that can be listed) "
                             "or\n``\"error\"`` (could not be opened or read, or damaged).")
      .def_property_readonly("message", &Result::Message,
                             "The Chinese message the window shows for a file that did not load; ``None`` when ok.")
      .def_property_readonly("reason", &Result::Reason, "Why it did not load, a :class:`Reason`; ``None`` when ok.")
      .def_property_readonly("declares", &Result::Declares,
                             "The declared functions in table order, a new ``list`` of :class:`Declare` on each use;\n"
                             "empty unless ok.")
      .def_property_readonly("declhash", &Result::DeclHash,
                             "The declare hash (32 lowercase hex digits) as the command line gives it, which groups\n"
                             "samples that declare the same functions in the same order; ``None`` for an image\n"
                             "without rows or a file that did not load. Worked out once (by scan()'s workers, or\n"
                             "when first asked for); other Python threads run while a large table is hashed.")
      .def_property_readonly("declset", &Result::DeclSet,
                             "The declare set hash (32 lowercase hex digits) as the command line gives it, which\n"
                             "groups samples that declare the same functions in any order and however often: the MD5\n"
                             "of the distinct ``library!function`` lines, ASCII lowered, sorted by their bytes, each\n"
                             "ending in a newline. ``None`` where ``declhash`` is; worked out as it is.")
      .def_property_readonly(
          "md5", [](const Result& result) { return result.Digest(&FileDigests::md5); },
          "The MD5 of the file's whole bytes (of the member's, for a member of an archive; of the\n"
          "buffer, for ``load_bytes``) as 32 lower-case hex digits, as ``md5sum`` writes it, when the\n"
          "load was asked for it with ``hashes=True``; ``None`` otherwise, or when the bytes could not\n"
          "be read (a file that did not open, a member that could not be read).")
      .def_property_readonly(
          "sha1", [](const Result& result) { return result.Digest(&FileDigests::sha1); },
          "The SHA-1 of the same bytes as ``md5``, as 40 lower-case hex digits; ``None`` as ``md5`` is.")
      .def_property_readonly(
          "sha256", [](const Result& result) { return result.Digest(&FileDigests::sha256); },
          "The SHA-256 of the same bytes as ``md5``, as 64 lower-case hex digits, as ``sha256sum``\n"
          "writes it; ``None`` as ``md5`` is.")
      .def_property_readonly(
          "capabilities", &Result::Capabilities,
          "What the declares say the program can do: the built-in rules that fire on them, a new\n"
          "``list`` of :class:`Capability` on each use, sorted by namespace, then rule; empty for a\n"
          "file that did not load. Matched once, when first asked for; other Python threads run\n"
          "while a large table is matched. :class:`Rules` matches other rule sets.")
      .def_property_readonly("pe_imports", &Result::PeImports,
                             "The functions the image imports through its PE import table from DLLs other than\n"
                             "the VB runtime (those a type library binds), in table order: a new ``list`` of\n"
                             ":class:`PeImport` on each use; empty unless ok, and for a malformed table.")
      .def_property_readonly("project", &Result::Project,
                             "What the image says of its own project, a :class:`Project`; ``None`` unless ok.")
      .def(
          "to_dict",
          [](const Result& result, const py::handle& capabilities, const py::handle& project) {
            // Both keywords go through BoolArgument, which is given the method's name and each
            // keyword's name.
            return result.ToDict(BoolArgument("to_dict", "capabilities", capabilities),
                                 BoolArgument("to_dict", "project", project));
          },
          py::kw_only(), py::arg("capabilities") = false, py::arg("project") = false,
          "to_dict(*, capabilities: bool = False, project: bool = False) -> dict\n\n"
          "The command line's ``jsonl`` record of this path, parsed: the keys ``path``, ``status``,\n"
          "``declares`` (a list of ``{\"function\", \"library\"}``), then ``pe_imports`` (a list of\n"
          "``{\"library\", \"function\"}``) and ``declhash`` when ok, or ``message`` and ``reason``\n"
          "(``{\"code\", \"detail\"}``) when not; for a member of an archive, ``archive`` and\n"
          "``member`` after the path. With ``project=True``, the record of ``--project``: ``project``\n"
          "after ``declhash`` when ok (:meth:`Project.to_dict`). Its path is the path's bytes as UTF-8, any byte that "
          "does not decode\n"
          "shown as U+FFFD (and then ``path_bytes`` holds the bytes in base64), as the command line writes\n"
          "it; so are the archive's path and the member's names. A Result loaded with ``hashes=True`` has\n"
          "``md5``, ``sha1`` and ``sha256`` after those, the record of ``--hashes`` (``null`` where the bytes\n"
          "could not be read). With ``capabilities=True``, the record of ``--capabilities`` (the built-in\n"
          "rules): ``capabilities`` last, a list of ``{\"rule\", \"namespace\", \"attack\", \"mbc\",\n"
          "\"declares\"}``, empty when none fires or the file did not load.\n\n"
          "``json.dumps(r.to_dict(), ensure_ascii=False, separators=(\",\", \":\"))`` gives the command\n"
          "line's line byte for byte. Other Python threads run while the record of a large table is\n"
          "written; only its parse into Python objects holds the GIL.")
      .def("__repr__", &Result::Repr);
}

}  // namespace brasq::python
