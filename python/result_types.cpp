#include "python/result_types.h"

#include <optional>
#include <span>
#include <string>

#include "capabilities/matcher.h"
#include "platform/utf8.h"
#include "python/arguments.h"
#include "python/capability_types.h"
#include "python/declare_row.h"
#include "record/declare_hash.h"
#include "record/jsonl_record.h"
#include "record/record_format.h"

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

  std::string Repr() const { return "Reason(code=" + ReprOf(py::str(code)) + ", detail=" + ReprOf(py::str(detail)) + ")"; }
  friend bool operator==(const ReasonValue&, const ReasonValue&) = default;
};

}  // namespace

Result::Result(py::str shown, PathText recordPath, OwnedResult owned, TakenDigests digests,
               std::optional<std::string> hash, std::optional<MemberOrigin> member)
    : shown_(std::move(shown)),
      recordPath_(std::move(recordPath)),
      member_(std::move(member)),
      owned_(std::make_shared<const OwnedResult>(std::move(owned))),
      digests_(std::move(digests)),
      hash_(std::move(hash)) {}

const std::string& Result::Hash() const {
  if (!hash_) {
    const std::span<const Declare> declares = owned_->Declares();
    std::string hash;
    {
      std::optional<py::gil_scoped_release> release;
      if (WorthLettingGo(declares)) release.emplace();
      hash = record::DeclareHash(declares).value_or(std::string());
    }
    // Another thread may have set it while this one hashed.
    if (!hash_) hash_ = std::move(hash);
  }
  return *hash_;
}

py::object Result::Archive() const { return member_ ? py::object(member_->archive) : py::none(); }

py::object Result::Member() const {
  if (!member_) return py::none();
  py::list names;
  for (const std::string& name : member_->names) {
    // As a path's bytes become its str: os.fsdecode.
    const py::object text = py::reinterpret_steal<py::object>(
        PyUnicode_DecodeFSDefaultAndSize(name.data(), static_cast<Py_ssize_t>(name.size())));
    if (!text) throw py::error_already_set();
    names.append(text);
  }
  return names;
}

py::str Result::Status() const { return py::str(std::string(record::StatusName(owned_->Status()))); }

py::object Result::Message() const {
  if (!owned_->Reason()) return py::none();
  return py::str(Utf8FromUtf16(MessageText(owned_->Status())));
}

py::object Result::Reason() const {
  const std::optional<LoadReason>& reason = owned_->Reason();
  if (!reason) return py::none();
  return py::cast(ReasonValue{std::string(ReasonCodeName(reason->code)), reason->detail});
}

py::list Result::Declares() const {
  py::list rows;
  for (const Declare& names : owned_->Declares()) rows.append(py::cast(DeclareRow{owned_, names}));
  return rows;
}

py::object Result::DeclHash() const {
  if (owned_->Reason() || Hash().empty()) return py::none();
  return py::str(Hash());
}

py::object Result::Digest(std::string FileDigests::*digest) const {
  if (!digests_.digests) return py::none();
  return py::str(*digests_.digests.*digest);
}

capabilities::OwnedCapabilities Result::Match(const capabilities::RuleSet& rules) const {
  std::optional<py::gil_scoped_release> release;
  if (WorthLettingGo(owned_->Declares())) release.emplace();
  capabilities::Matcher matcher(rules);
  return capabilities::OwnedCapabilities(matcher.Match(owned_->View()));
}

const capabilities::OwnedCapabilities& Result::BuiltinCapabilities() const {
  if (!builtin_) {
    capabilities::OwnedCapabilities found = Match(capabilities::BuiltinRuleSet());
    // Another thread may have set it while this one matched.
    if (!builtin_) builtin_ = std::move(found);
  }
  return *builtin_;
}

py::list Result::Capabilities() const { return CapabilityList(BuiltinCapabilities().Found(), owned_); }

py::list Result::CapabilitiesOf(const capabilities::RuleSet& rules) const {
  return CapabilityList(Match(rules).Found(), owned_);
}

py::object Result::ToDict(bool withCapabilities) const {
  const std::string hash = Hash();
  std::span<const capabilities::Capability> found;
  if (withCapabilities) found = BuiltinCapabilities().Found();
  const auto record = [&] {
    std::optional<py::gil_scoped_release> release;
    if (WorthLettingGo(owned_->Declares())) release.emplace();
    const std::span<const capabilities::Capability>* shown = withCapabilities ? &found : nullptr;
    const std::optional<FileDigests>* digests = digests_.asked ? &digests_.digests : nullptr;
    if (!member_) return record::JsonlRecord(recordPath_, owned_->View(), hash, {}, shown, {}, digests);
    return record::JsonlRecord(recordPath_, owned_->View(), hash, member_->storedPath, shown,
                               {member_->archivePath, member_->names}, digests);
  };
  // The record's own text goes once Python's copy is made: for a hostile table
  // it is a gigabyte. Its parse makes Python objects, which needs the GIL.
  const py::str text(record());
  return py::module_::import("json").attr("loads")(text);
}

std::string Result::Repr() const {
  std::string text = "Result(path=" + ReprOf(shown_) + ", status=" + ReprOf(Status());
  if (owned_->Reason()) return text + ", reason=" + ReprOf(Reason()) + ")";
  text += ", declhash=" + ReprOf(DeclHash()) + ", declares=[";
  const std::span<const Declare> declares = owned_->Declares();
  for (std::size_t i = 0; i < declares.size() && i < kRowsInRepr; ++i) {
    if (i > 0) text += ", ";
    text += DeclareRow{owned_, declares[i]}.Repr();
  }
  if (declares.size() > kRowsInRepr) text += ", ... " + std::to_string(declares.size() - kRowsInRepr) + " more";
  return text + "])";
}

Result MemberResultOf(const py::str& shown, const PathText& path, MemberResult& member) {
  if (member.name.empty()) {
    return Result(shown, path, std::move(member.result), std::move(member.digests), std::move(member.hash));
  }
  std::string memberPath = archives::JoinMemberPath(path, member.name);
  const py::object memberShown = py::reinterpret_steal<py::object>(
      PyUnicode_DecodeFSDefaultAndSize(memberPath.data(), static_cast<Py_ssize_t>(memberPath.size())));
  if (!memberShown) throw py::error_already_set();
  std::string stored = member.storedName.empty() ? std::string() : archives::JoinMemberPath(path, member.storedName);
  return Result(py::reinterpret_borrow<py::str>(memberShown), std::move(memberPath), std::move(member.result),
                std::move(member.digests), std::move(member.hash),
                MemberOrigin{shown, path, std::move(member.names), std::move(stored)});
}

void BindResultTypes(py::module_& module) {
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
      .def(
          "to_dict",
          [](const Result& result, const py::handle& capabilities) {
            return result.ToDict(BoolArgument("to_dict", "capabilities", capabilities));
          },
          py::kw_only(), py::arg("capabilities") = false,
          "to_dict(*, capabilities: bool = False) -> dict\n\n"
          "The command line's ``jsonl`` record of this path, parsed: the keys ``path``, ``status``,\n"
          "``imports`` (a list of ``{\"function\", \"library\"}``), then ``declhash`` when ok, or ``message``\n"
          "and ``reason`` (``{\"code\", \"detail\"}``) when not; for a member of an archive, ``archive`` and\n"
          "``member`` after the path. Its path is the path's bytes as UTF-8, any byte that does not decode\n"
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
