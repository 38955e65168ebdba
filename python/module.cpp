// The Python module brasquellotherin._native, which brasquellotherin/__init__.py
// re-exports: load, load_bytes and scan over the same loader as the command line,
// and Rules over the same capability rules.
#include <pybind11/pybind11.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "archives/archive_options.h"
#include "archives/archive_reader.h"
#include "platform/worker_threads.h"
#include "python/arguments.h"
#include "python/capability_types.h"
#include "python/declare_row.h"
#include "python/load_options.h"
#include "python/path_argument.h"
#include "python/project_types.h"
#include "python/result_types.h"
#include "python/rule_types.h"
#include "python/rules_type.h"
#include "python/scan_iterator.h"
#include "scan/owned_record.h"
#include "scan/path_globs.h"
#include "scan/scanner.h"

namespace brasq::python {
namespace {

namespace py = pybind11;

// Scans `input` with `options` on the calling thread, whose scanner keeps its
// loader's buffers from one call to the next. The GIL is let go of by the
// caller: the digests are taken inside the load, so they too run without it.
std::vector<scan::OwnedRecord> ScanHere(const scan::Input& input, const scan::ScanOptions& options) {
  // One scanner a thread: callers on different Python threads, each with the GIL let go, never
  // share one, while repeated calls on one thread reuse its buffers.
  thread_local scan::Scanner scanner;
  // Set on every call, because the thread's scanner still holds the options of its previous call.
  scanner.SetOptions(options);
  scan::KeptRecords kept;
  scanner.Scan(input, kept);
  // The records are moved out, so the caller owns them once the scanner has forgotten them.
  return std::move(kept.records);
}

// The Results of a call, in order.
py::list ResultList(const py::str& shown, PathView path, std::vector<scan::OwnedRecord>& records) {
  py::list results;
  // Each record is moved into its Result, so `records` holds only moved-from records after the
  // loop and must not be read again.
  for (scan::OwnedRecord& record : records) results.append(py::cast(Result::Of(shown, path, std::move(record))));
  return results;
}

// The options are checked first, so a bad `hashes` raises before the path is converted; with
// archives off a path gives one record, and its Result is built from the front of the vector.
py::object Load(const py::handle& path, const py::handle& hashes) {
  const scan::ScanOptions options = ScanOptionsOf("load", {hashes}, /*archives=*/false);
  PathArgument argument = PathArgumentOf(path);
  std::vector<scan::OwnedRecord> records;
  {
    // Nothing inside this block touches a Python object: the scan reads only the C++ path and
    // options, so other Python threads run meanwhile.
    const py::gil_scoped_release release;
    records = ScanHere({argument.path, PathView(argument.path)}, options);
  }
  return py::cast(Result::Of(argument.shown, argument.path, std::move(records.front())));
}

// Whether a buffer's items are bytes: an exporter that gives no format gives
// bytes; struct's codes 'B', 'b' and 'c' (which ctypes prefixes with a byte
// order) are bytes, and only they.
bool HoldsBytes(const Py_buffer& view) {
  // The item size is checked first: a float32 array (format 'f', item size 4) is refused here
  // before its format is read.
  if (view.itemsize != 1) return false;
  // A buffer that gives no format holds unsigned bytes, as the buffer protocol defines it.
  if (view.format == nullptr) return true;
  std::string_view format = view.format;
  // Only a leading byte-order mark is stripped: ctypes' '<B' becomes 'B' and is taken, while '2B'
  // or 'x' match nothing below and are refused.
  if (!format.empty() && std::string_view("@=<>!").find(format.front()) != std::string_view::npos) {
    format.remove_prefix(1);
  }
  return format == "B" || format == "b" || format == "c";
}

// The caller's bytes, held for the call: an exporter such as bytearray cannot
// be resized while they are held, and is let go of when the call returns.
// Items other than bytes are refused: an array of objects holds pointers,
// which would be read as the image.
class HeldBuffer {
 public:
  // The buffer is taken while the GIL is held; an object without the buffer protocol, or one not
  // in one C-ordered piece, fails here with Python's own error already set.
  HeldBuffer(const char* function, const py::handle& data) {
    // In one piece (PyBUF_ND: C order, no strides), with its items' format.
    if (PyObject_GetBuffer(data.ptr(), &view_, PyBUF_ND | PyBUF_FORMAT) != 0) throw py::error_already_set();
    // The view has to be let go of before throwing, because a constructor that throws never runs
    // the destructor.
    if (!HoldsBytes(view_)) {
      // A view without a format reaches here only when its item size is not 1, and is reported as
      // 'B'.
      const std::string format = view_.format != nullptr ? view_.format : "B";
      PyBuffer_Release(&view_);
      throw py::type_error(std::string(function) + "(): data must hold bytes (such as bytes, bytearray or an array " +
                           "of uint8), not items of format '" + format + "'");
    }
  }
  // Letting go of the view lets an exporter such as bytearray be resized again.
  ~HeldBuffer() { PyBuffer_Release(&view_); }
  // Copying is deleted so that each view is let go of exactly once.
  HeldBuffer(const HeldBuffer&) = delete;
  HeldBuffer& operator=(const HeldBuffer&) = delete;

  // The span points into the exporter's memory and is good only while this HeldBuffer lives.
  std::span<const std::uint8_t> Bytes() const {
    return {static_cast<const std::uint8_t*>(view_.buf), static_cast<std::size_t>(view_.len)};
  }

 private:
  // Zero-initialised, so the view starts empty until PyObject_GetBuffer fills it.
  Py_buffer view_{};
};

// The name is checked before the options, then the data; the Result shows `name` as given, and its
// path is the name's file-system bytes.
py::object LoadBytes(const py::handle& data, const py::handle& nameArgument, const py::handle& hashes) {
  if (!PyUnicode_Check(nameArgument.ptr())) {
    throw py::type_error("load_bytes(): name must be a str, not " + TypeName(nameArgument));
  }
  const scan::ScanOptions options = ScanOptionsOf("load_bytes", {hashes}, /*archives=*/false);
  const py::str name = py::reinterpret_borrow<py::str>(nameArgument);
  const PathText path = FileSystemBytes(name);
  std::vector<scan::OwnedRecord> records;
  {
    // Declared before the release, the buffer is destroyed after it: the GIL is taken back first,
    // so PyBuffer_Release runs with the GIL held.
    const HeldBuffer buffer("load_bytes", data);
    const py::gil_scoped_release release;
    records = ScanHere({path, buffer.Bytes()}, options);
  }
  return py::cast(Result::Of(name, path, std::move(records.front())));
}

// The same steps as load, with the archive keywords checked too; an archive gives a record for
// each member, and ResultList turns them all into Results.
py::list LoadArchive(const py::handle& path, const py::handle& passwords, const py::handle& maxMemberSize,
                     const py::handle& hashes) {
  const scan::ScanOptions options =
      ScanOptionsOf("load_archive", {hashes, passwords, maxMemberSize}, /*archives=*/true);
  const PathArgument argument = PathArgumentOf(path);
  std::vector<scan::OwnedRecord> records;
  {
    const py::gil_scoped_release release;
    records = ScanHere({argument.path, PathView(argument.path)}, options);
  }
  return ResultList(argument.shown, argument.path, records);
}

// The same steps as load_bytes, in the same order, with the archive keywords checked as in
// load_archive; the buffer is again held only during the scan.
py::list LoadArchiveBytes(const py::handle& data, const py::handle& nameArgument, const py::handle& passwords,
                          const py::handle& maxMemberSize, const py::handle& hashes) {
  if (!PyUnicode_Check(nameArgument.ptr())) {
    throw py::type_error("load_archive_bytes(): name must be a str, not " + TypeName(nameArgument));
  }
  const scan::ScanOptions options =
      ScanOptionsOf("load_archive_bytes", {hashes, passwords, maxMemberSize}, /*archives=*/true);
  const py::str name = py::reinterpret_borrow<py::str>(nameArgument);
  const PathText path = FileSystemBytes(name);
  std::vector<scan::OwnedRecord> records;
  {
    const HeldBuffer buffer("load_archive_bytes", data);
    const py::gil_scoped_release release;
    records = ScanHere({path, buffer.Bytes()}, options);
  }
  return ResultList(name, path, records);
}

// The patterns of scan()'s ``glob``: one str, or an iterable of them.
scan::PathGlobs GlobsOf(const py::handle& glob) {
  // One str gives one pattern, None gives none, and any other iterable gives its items:
  // glob='*.exe' makes ['*.exe'], and ['*.exe', '!*.tsv'] makes both.
  std::vector<std::string> patterns;
  if (PyUnicode_Check(glob.ptr())) {
    patterns.push_back(glob.cast<std::string>());
  } else if (!glob.is_none()) {
    // bytes is refused by name, because it is iterable and its items would be ints rather than
    // patterns.
    if (PyBytes_Check(glob.ptr()) || !py::isinstance<py::iterable>(glob)) {
      throw py::type_error("scan(): glob must be a str, an iterable of str or None, not " + TypeName(glob));
    }
    for (const py::handle pattern : glob) {
      if (!PyUnicode_Check(pattern.ptr())) {
        throw py::type_error("scan(): each glob pattern must be a str, not " + TypeName(pattern));
      }
      patterns.push_back(pattern.cast<std::string>());
    }
  }
  // Parse gives either the globs or a message about the faulty pattern, labelled with the text
  // passed here, and that message is raised as ValueError.
  std::variant<scan::PathGlobs, std::string> globs = scan::PathGlobs::Parse(patterns, "scan(): glob");
  if (const std::string* problem = std::get_if<std::string>(&globs)) throw py::value_error(*problem);
  return std::get<scan::PathGlobs>(std::move(globs));
}

// The checks run in a set order: paths, then jobs, then the load keywords, then recursive, then
// glob, so the first argument at fault is the one reported.
py::object Scan(const py::handle& paths, const py::handle& jobs, const py::handle& archives,
                const py::handle& passwords, const py::handle& maxMemberSize, const py::handle& hashes,
                const py::handle& recursive, const py::handle& glob) {
  // A single path iterates as its characters, which is never what was meant.
  if (PyUnicode_Check(paths.ptr()) || PyBytes_Check(paths.ptr()) || py::hasattr(paths, "__fspath__")) {
    throw py::type_error("scan() takes an iterable of paths, not one path: scan([path])");
  }
  // With jobs=None the default worker count is used, and the range check below is skipped.
  unsigned workers = DefaultWorkerCount();
  if (!jobs.is_none()) {
    if (!PyLong_Check(jobs.ptr())) throw py::type_error("scan(): jobs must be an int or None, not " + TypeName(jobs));
    // The overflow flag catches ints beyond long long: jobs=2**70 sets it and raises ValueError,
    // as jobs=0 does through the lower bound.
    int overflow = 0;
    const long long wanted = PyLong_AsLongLongAndOverflow(jobs.ptr(), &overflow);
    if (overflow != 0 || wanted < 1 || wanted > kMostWorkers) {
      throw py::value_error("scan(): jobs must be from 1 to " + std::to_string(kMostWorkers) + ", not " +
                            py::repr(jobs).cast<std::string>());
    }
    workers = static_cast<unsigned>(wanted);
  }
  // `archives` is made a bool first, and ScanOptionsOf then refuses passwords or max_member_size
  // given without it.
  const scan::ScanOptions options =
      ScanOptionsOf("scan", {hashes, passwords, maxMemberSize}, BoolArgument("scan", "archives", archives));
  const bool walks = BoolArgument("scan", "recursive", recursive);
  // py::iter raises TypeError for a `paths` that cannot be iterated, before the iterator is made;
  // the unique_ptr hands ScanIterator to Python, which then owns it.
  return py::cast(std::make_unique<ScanIterator>(py::iter(paths), workers, options, walks, GlobsOf(glob)));
}

}  // namespace
}  // namespace brasq::python

PYBIND11_MODULE(_native, module) {
  namespace py = pybind11;
  using namespace brasq::python;
  // The options object lasts for the rest of this function, so every def below shows only the
  // hand-written signature that starts its docstring.
  py::options options;
  options.disable_function_signatures();
  module.doc() = "The compiled part of brasquellotherin; use the package itself.";
  module.attr("__version__") = BRASQ_VERSION;
  // Each Bind adds its classes to the module before any function that returns them is defined.
  BindDeclareRow(module);
  BindRuleTypes(module);
  BindProjectTypes(module);
  BindCapability(module);
  BindResultTypes(module);
  BindRules(module);
  BindScanIterator(module);

  // py::kw_only makes `hashes` keyword-only, as the docstring's `*` shows.
  module.def("load", &Load, py::arg("path"), py::kw_only(), py::arg("hashes") = false,
             "load(path: str | bytes | os.PathLike, *, hashes: bool = False) -> Result\n\n"
             "Loads the file at ``path``, used exactly as given (no quotes are stripped), and lists the\n"
             "functions it declares. A file that is not a VB6 image, or that cannot be opened or read, gives a\n"
             "Result with its status and reason, never an exception; a ``path`` of another type raises\n"
             "TypeError. With ``hashes=True`` the Result has the file's ``md5``, ``sha1`` and ``sha256``:\n"
             "the whole file is read once, the load's own reads reused. Other Python threads run while the\n"
             "file is read and hashed.\n\n"
             ">>> r = brasquellotherin.load(\"sample.exe\")\n"
             ">>> r.status, [d.function for d in r.declares][:2]\n"
             "('ok', ['GetTickCount', 'MessageBoxA'])");
  // `name` may be passed by position after `data`, and it defaults to "<bytes>" when not given.
  module.def("load_bytes", &LoadBytes, py::arg("data"), py::arg("name") = "<bytes>", py::kw_only(),
             py::arg("hashes") = false,
             "load_bytes(data: bytes | bytearray | memoryview | mmap.mmap, name: str = \"<bytes>\", *, hashes: bool = "
             "False) -> Result\n\n"
             "Loads an image held in memory: any object with the buffer protocol (contiguous), read in place\n"
             "without a copy and only during the call. The Result's ``path`` is ``name``. The same bytes give\n"
             "the same Result as ``load`` of a file holding them. A ``data`` without the buffer protocol, one\n"
             "whose items are not bytes (an array of objects, of floats, of 32-bit ints: view it as uint8\n"
             "first) or a ``name`` that is not a str raises TypeError. With ``hashes=True`` the Result has the\n"
             "``md5``, ``sha1`` and ``sha256`` of the buffer. Other Python threads run while it is read and\n"
             "hashed.");
  // The limits are written in from the archive constants, so the text follows them; the shift
  // turns bytes into MiB, so that 268435456 bytes would read 256.
  const std::string archiveNote =
      "An archive is recognised by its content, not its name: zip (classic and AES encryption), 7z, and\n"
      "tar, each maybe compressed, or one gzip, bzip2, xz or zstd file. Each regular member is loaded\n"
      "from memory, nothing is written to disk, and gives a Result whose ``path`` is ``ARCHIVE!MEMBER``\n"
      "(the member's path as stored), with ``archive`` and ``member`` (its names, outermost first) apart;\n"
      "archives inside are opened too, " + std::to_string(brasq::archives::kDeepestArchive) +
      " deep at most. Encrypted members\n"
      "are tried with each of ``passwords`` in order (default: \"" + std::string(brasq::archives::kDefaultPassword) +
      "\"); a password that is not valid\n"
      "text (a lone surrogate) or holds a NUL raises ValueError. A member is held in memory up to\n"
      "``max_member_size`` bytes (default " + std::to_string(brasq::archives::kDefaultMaxMemberSize >> 20) +
      " MiB; from 1 to 2**64 - 1, as on the command line, else\n"
      "ValueError); larger, it gives an error Result (``member-too-large``). The members decompress to\n" +
      std::to_string(brasq::archives::kDecompressedPerLargestMember) +
      " times ``max_member_size`` at most: the member that passes it gives an error Result\n"
      "(``archive-budget``) and the rest is not read. A member that cannot be read gives an error\n"
      "Result with its reason (``archive-password``, ``archive-damaged`` ...). A zip member's ``path``\n"
      "is its name as the archive library gives it; where that is not as stored, ``to_dict()`` has the\n"
      "stored name in ``path_bytes``. Content that is no archive, or an archive without a regular\n"
      "member, gives the one Result of loading it as a file. With ``hashes=True`` each Result has the\n"
      "``md5``, ``sha1`` and ``sha256`` of the member's bytes (``None`` for a member that could not be\n"
      "read), or of the whole content for its one Result. Other Python threads run while the archive\n"
      "is read and hashed.";
  // The archive note is shared with load_archive_bytes, so both functions describe archives the
  // same way.
  module.def("load_archive", &LoadArchive, py::arg("path"), py::kw_only(), py::arg("passwords") = py::none(),
             py::arg("max_member_size") = py::none(), py::arg("hashes") = false,
             (std::string("load_archive(path: str | bytes | os.PathLike, *, passwords: Iterable[str] | None = None, "
                          "max_member_size: int | None = None, hashes: bool = False) -> list[Result]\n\n"
                          "Loads the members of the archive at ``path``, in archive order. ") +
              archiveNote +
              "\n\n"
              ">>> [r.path for r in brasquellotherin.load_archive(\"samples.zip\")]\n"
              "['samples.zip!sample.exe', 'samples.zip!notes.txt']")
                 .c_str());
  module.def("load_archive_bytes", &LoadArchiveBytes, py::arg("data"), py::arg("name") = "<bytes>", py::kw_only(),
             py::arg("passwords") = py::none(), py::arg("max_member_size") = py::none(), py::arg("hashes") = false,
             (std::string("load_archive_bytes(data: bytes | bytearray | memoryview | mmap.mmap, name: str = "
                          "\"<bytes>\", *, passwords: Iterable[str] | None = None, max_member_size: int | None = "
                          "None, hashes: bool = False) -> list[Result]\n\n"
                          "Loads the members of an archive held in memory (read in place, only during the call),\n"
                          "named ``name`` in their paths. ") +
              archiveNote)
                 .c_str());
  // `jobs` is the one argument after `paths` that may be given by position, while every keyword
  // after py::kw_only must be named.
  module.def("scan", &Scan, py::arg("paths"), py::arg("jobs") = py::none(), py::kw_only(), py::arg("archives") = false,
             py::arg("passwords") = py::none(), py::arg("max_member_size") = py::none(), py::arg("hashes") = false,
             py::arg("recursive") = false, py::arg("glob") = py::none(),
             (std::string("scan(paths: Iterable[str | bytes | os.PathLike], jobs: int | None = None, *, archives: "
                          "bool = False, passwords: Iterable[str] | None = None, max_member_size: int | None = None, "
                          "hashes: bool = False, recursive: bool = False, glob: str | Iterable[str] | None = None) "
                          "-> ScanIterator\n\n"
                          "Loads each path of ``paths`` on ``jobs`` worker threads (default: the number of "
                          "processors;\nfrom 1 to ") +
              std::to_string(brasq::kMostWorkers) +
              ", else ValueError) and yields the Results in input order. ``paths`` is read\n"
              "lazily, as results are taken, with at most " + std::to_string(brasq::kPathsInFlightPerWorker) +
              " paths a worker in flight, so any number of paths\n"
             "(a generator over a database, a list file of millions) runs in bounded memory. The workers work\n"
             "out each declare hash too. With ``jobs=1`` each path is loaded on the calling thread when its\n"
             "result is asked for. The loads run without the GIL, and a wait for a result still takes Ctrl-C\n"
             "and other signals at once. An exception raised by ``paths``, and the TypeError of an item that\n"
             "is not a path, is raised in its turn, after the results of the paths before it.\n\n"
             "With ``archives=True`` a path whose content is an archive gives one Result a member, in archive\n"
             "order, as ``load_archive`` gives them (``passwords`` and ``max_member_size`` as there; given\n"
             "without ``archives=True`` they raise ValueError), and any other path its one Result. A path's\n"
             "members are held until all of them are taken.\n\n"
             "With ``hashes=True`` each Result has its ``md5``, ``sha1`` and ``sha256``, taken by the workers\n"
             "as ``load`` (or ``load_archive``) takes them.\n\n"
             "With ``recursive=True`` a path that is a folder stands for its files, walked as the command\n"
             "line's ``--recursive`` walks it (a folder that cannot be read is a Result with reason\n"
             "``folder-unreadable``). ``glob`` (a pattern or several) chooses among the paths and the files\n"
             "walked as the command line's ``--glob`` chooses among list lines and walks: ``'!*.tsv'`` leaves\n"
             "the notes out; a pattern that cannot be one raises ValueError.\n\n"
             "Closing the iterator (``close()``, leaving its ``with`` block, or letting go of it) stops the\n"
             "workers at once, even in the middle of a huge table, and lets go of ``paths``.\n\n"
             ">>> with brasquellotherin.scan(paths, jobs=4) as results:\n"
             "...     for r in results:\n"
             "...         print(r.path, r.status, r.declhash)")
                 .c_str());

  // help() and the reprs of the types name the package, which is what users import.
  for (const char* name : {"Capability", "Declare", "Reason", "Result", "Rules", "ScanIterator", "load", "load_archive",
                           "load_archive_bytes", "load_bytes", "scan"}) {
    // Setting __module__ makes help() and the reprs name brasquellotherin rather than the private
    // _native.
    module.attr(name).attr("__module__") = "brasquellotherin";
  }
}
