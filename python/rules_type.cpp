/*
 * Backs the Python class Rules. Its constructor turns the paths argument into a list of paths,
 * then loads and checks a rule set from them with the GIL released. Rules left out are reported as
 * RuntimeWarnings, and a failed load as ValueError. The set is then lent to Result for matching,
 * and handed to iteration as Rule copies. With no paths and builtin rules wanted, it points at the
 * shared built-in set instead of loading anything; otherwise it owns the set it loaded.
 */
#include "python/rules_type.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "capabilities/rule_files.h"
#include "capabilities/rule_set.h"
#include "python/arguments.h"
#include "python/path_argument.h"
#include "python/result_types.h"
#include "python/rule_types.h"

namespace brasq::python {
namespace py = pybind11;

namespace {

// The paths of Rules(paths=...): none, one path, or an iterable of them.
std::vector<PathText> RulePaths(const py::handle& paths) {
  std::vector<PathText> given;
  // None gives no paths, which with builtin=True means the built-in set alone.
  if (paths.is_none()) return given;
  // A str, bytes or os.PathLike is one path; this test comes before the iterable one because str
  // and bytes are iterable themselves.
  if (PyUnicode_Check(paths.ptr()) || PyBytes_Check(paths.ptr()) || py::hasattr(paths, "__fspath__")) {
    given.push_back(PathArgumentOf(paths).path);
    return given;
  }
  // Anything else that cannot be iterated is a TypeError naming its type.
  if (!py::isinstance<py::iterable>(paths)) {
    throw py::type_error("Rules(): paths must be a path, an iterable of paths or None, not " + TypeName(paths));
  }
  // Each item goes through PathArgumentOf; only its path bytes are kept, not the form shown to
  // Python.
  for (const py::handle path : py::iter(paths)) given.push_back(PathArgumentOf(path).path);
  return given;
}

// Raises ValueError with `message`, whose file names are the system's bytes:
// decoded as os.fsdecode does, so that a name that is not UTF-8 survives.
[[noreturn]] void RaiseRuleError(const std::string& message) {
  // If the bytes cannot be decoded, the Python error the decoder set is raised in place of
  // ValueError.
  const py::object text = py::reinterpret_steal<py::object>(
      PyUnicode_DecodeFSDefaultAndSize(message.data(), static_cast<Py_ssize_t>(message.size())));
  if (!text) throw py::error_already_set();
  // The decoded str becomes the exception's value, so the ValueError carries the message as its
  // argument.
  PyErr_SetObject(PyExc_ValueError, text.ptr());
  throw py::error_already_set();
}

// A rule left out for a feature this tool cannot evaluate, told as a
// RuntimeWarning, its file names decoded as os.fsdecode does.
void WarnSkipped(const std::string& message) {
  const py::object text = py::reinterpret_steal<py::object>(
      PyUnicode_DecodeFSDefaultAndSize(message.data(), static_cast<Py_ssize_t>(message.size())));
  if (!text) throw py::error_already_set();
  py::module_::import("warnings").attr("warn")(text, py::handle(PyExc_RuntimeWarning), 2);
}

class Rules {
 public:
  Rules(const py::handle& paths, bool builtin, bool strict) {
    const std::vector<PathText> files = RulePaths(paths);
    // No files with builtin: the shared built-in set is used directly and owned_ stays empty. No
    // files without builtin still goes on to LoadRuleSet.
    if (files.empty() && builtin) {
      rules_ = &capabilities::BuiltinRuleSet();
      return;
    }
    // Held in an optional so that the variant can be built inside the block without the GIL and
    // read after it.
    std::optional<std::variant<capabilities::RuleSet, capabilities::RuleError>> loaded;
    std::vector<capabilities::RuleError> skipped;
    {
      // The load runs without the GIL, so other Python threads go on meanwhile; skipped rules are
      // only gathered here, because warnings.warn needs the GIL.
      const py::gil_scoped_release release;
      loaded.emplace(capabilities::LoadRuleSet(files, builtin, strict, &skipped));
    }
    // Warnings are issued before any error is raised; a warnings filter that turns them into
    // errors raises at the first one, and the loaded set is dropped.
    for (const capabilities::RuleError& warning : skipped) WarnSkipped(warning.Message());
    if (const auto* error = std::get_if<capabilities::RuleError>(&*loaded)) RaiseRuleError(error->Message());
    // On the heap, where it stays while matchers point to it.
    owned_ = std::make_unique<const capabilities::RuleSet>(std::move(std::get<capabilities::RuleSet>(*loaded)));
    // rules_ is what every method reads: it points into owned_, or at the built-in set.
    rules_ = owned_.get();
  }

  // Result::CapabilitiesOf does the matching and its thread handling; this only supplies the set.
  py::list Match(const Result& result) const { return result.CapabilitiesOf(*rules_); }
  std::size_t Size() const { return rules_->Rules().size(); }
  // Copies, in the order --list-rules shows them.
  py::iterator Iter() const {
    py::list listed;
    // ReportOrder gives indexes into Rules(). Every copy is made up front into a list, so the
    // iterator holds no pointer into the set.
    for (const std::uint32_t index : rules_->ReportOrder()) listed.append(RuleObject(rules_->Rules()[index]));
    return py::iter(listed);
  }
  std::string Repr() const { return "<Rules of " + std::to_string(Size()) + " rules>"; }

 private:
  std::unique_ptr<const capabilities::RuleSet> owned_;  // unless the built-in rules alone
  const capabilities::RuleSet* rules_ = nullptr;
};

}  // namespace

void BindRules(py::module_& module) {
  py::class_<Rules>(module, "Rules",
                    "Rules(paths=None, *, builtin: bool = True, strict: bool = False)\n\n"
                    "A capability rule set, read and checked once and matched against as many Results as wanted.\n"
                    "``paths`` is a rule file, a compiled rule file (made by the command line's --compile-rules)\n"
                    "or a folder (its ``*.yml`` files, in its subfolders too, in path order), as a str, bytes or\n"
                    "os.PathLike, or an iterable of them; their rules are added to the\n"
                    "built-in ones, or make the whole set with ``builtin=False``. A rule file that cannot be read,\n"
                    "or a faulty rule (bad YAML, an unknown node, a name missing or taken, a ``match:`` of an\n"
                    "unknown rule or in a cycle ...), raises ValueError with the command line's message\n"
                    "``FILE:LINE: what is wrong``, as does a compiled file cut short, damaged or of another\n"
                    "format; nothing is half-read. A rule that uses a feature this tool\n"
                    "cannot evaluate (a string, a number ...), or matches one that does, is left out with a\n"
                    "RuntimeWarning, or with ``strict=True`` raises ValueError. The rule format is described in\n"
                    "docs/rules.md.\n\n"
                    ">>> rules = brasquellotherin.Rules(\"my-rules/\")\n"
                    ">>> for c in rules.match(brasquellotherin.load(\"sample.exe\")):\n"
                    "...     print(c.rule, c.attack)")
      .def(py::init([](const py::handle& paths, const py::handle& builtin, const py::handle& strict) {
             // builtin and strict are taken as plain handles and checked by BoolArgument under the
             // name Rules, rather than by pybind11's own conversion.
             return std::make_unique<Rules>(paths, BoolArgument("Rules", "builtin", builtin),
                                            BoolArgument("Rules", "strict", strict));
           }),
           py::arg("paths") = py::none(), py::kw_only(), py::arg("builtin") = true, py::arg("strict") = false)
      .def("match", &Rules::Match, py::arg("result"),
           "match(result: Result) -> list[Capability]\n\n"
           "The rules of this set that fire on ``result``'s declares, as :attr:`Result.capabilities`\n"
           "gives those of the built-in rules: sorted by namespace, then rule; empty for a file that did\n"
           "not load. Other Python threads run while a large table is matched; any number of threads may\n"
           "match with one Rules at once.")
      .def("__len__", &Rules::Size, "The number of rules, the built-in ones included.")
      .def("__iter__", &Rules::Iter,
           "The rules, each a :class:`Rule` (name, namespace, description, ATT&CK and MBC entries, file),\n"
           "sorted by namespace, then name, as the command line's ``--list-rules`` shows them.")
      .def("__repr__", &Rules::Repr);
}

}  // namespace brasq::python
