// The Python module brasquellotherin._native, which brasquellotherin/__init__.py
// re-exports: load, load_bytes and scan over the same loader as the command line.
#include <pybind11/pybind11.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "analysis/loader.h"
#include "python/path_argument.h"
#include "python/result_types.h"
#include "python/scan_iterator.h"

namespace brasq::python {
namespace {

namespace py = pybind11;

std::string TypeName(const py::handle& value) { return Py_TYPE(value.ptr())->tp_name; }

// Each Python thread loads with its own loader, which keeps its buffers from
// one call to the next.
Loader& ThreadLoader() {
  thread_local Loader loader;
  return loader;
}

py::object Load(const py::handle& path) {
  PathArgument argument = PathArgumentOf(path);
  std::optional<KeptResult> kept;
  {
    const py::gil_scoped_release release;
    kept.emplace(ThreadLoader().Load(argument.path));
  }
  return py::cast(Result(std::move(argument.shown), std::move(argument.path), std::move(*kept)));
}

// The caller's bytes, held for the call: an exporter such as bytearray cannot
// be resized while they are held, and is let go of when the call returns.
class HeldBuffer {
 public:
  explicit HeldBuffer(const py::handle& data) {
    if (PyObject_GetBuffer(data.ptr(), &view_, PyBUF_SIMPLE) != 0) throw py::error_already_set();
  }
  ~HeldBuffer() { PyBuffer_Release(&view_); }
  HeldBuffer(const HeldBuffer&) = delete;
  HeldBuffer& operator=(const HeldBuffer&) = delete;

  std::span<const std::uint8_t> Bytes() const {
    return {static_cast<const std::uint8_t*>(view_.buf), static_cast<std::size_t>(view_.len)};
  }

 private:
  Py_buffer view_{};
};

py::object LoadBytes(const py::handle& data, const py::handle& nameArgument) {
  if (!PyUnicode_Check(nameArgument.ptr())) {
    throw py::type_error("load_bytes(): name must be a str, not " + TypeName(nameArgument));
  }
  const py::str name = py::reinterpret_borrow<py::str>(nameArgument);
  PathText recordPath = FileSystemBytes(name);
  std::optional<KeptResult> kept;
  {
    const HeldBuffer buffer(data);
    const py::gil_scoped_release release;
    kept.emplace(ThreadLoader().Load(buffer.Bytes()));
  }
  return py::cast(Result(name, std::move(recordPath), std::move(*kept)));
}

py::object Scan(const py::handle& paths, const py::handle& jobs) {
  // A single path iterates as its characters, which is never what was meant.
  if (PyUnicode_Check(paths.ptr()) || PyBytes_Check(paths.ptr()) || py::hasattr(paths, "__fspath__")) {
    throw py::type_error("scan() takes an iterable of paths, not one path: scan([path])");
  }
  unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, kMostJobs);
  if (!jobs.is_none()) {
    if (!PyLong_Check(jobs.ptr())) throw py::type_error("scan(): jobs must be an int or None, not " + TypeName(jobs));
    int overflow = 0;
    const long long wanted = PyLong_AsLongLongAndOverflow(jobs.ptr(), &overflow);
    if (overflow != 0 || wanted < 1 || wanted > kMostJobs) {
      throw py::value_error("scan(): jobs must be from 1 to " + std::to_string(kMostJobs) + ", not " +
                            py::repr(jobs).cast<std::string>());
    }
    workers = static_cast<unsigned>(wanted);
  }
  return py::cast(std::make_unique<ScanIterator>(py::iter(paths), workers));
}

}  // namespace
}  // namespace brasq::python

PYBIND11_MODULE(_native, module) {
  namespace py = pybind11;
  using namespace brasq::python;
  py::options options;
  options.disable_function_signatures();
  module.doc() = "The compiled part of brasquellotherin; use the package itself.";
  module.attr("__version__") = BRASQ_VERSION;
  BindResultTypes(module);
  BindScanIterator(module);

  module.def("load", &Load, py::arg("path"),
             "load(path: str | bytes | os.PathLike) -> Result\n\n"
             "Loads the file at ``path``, used exactly as given (no quotes are stripped), and lists the\n"
             "functions it declares. A file that is not a VB6 image, or that cannot be opened or read, gives a\n"
             "Result with its status and reason, never an exception; a ``path`` of another type raises\n"
             "TypeError. Other Python threads run while the file is read.\n\n"
             ">>> r = brasquellotherin.load(\"sample.exe\")\n"
             ">>> r.status, [d.function for d in r.declares][:2]\n"
             "('ok', ['GetTickCount', 'MessageBoxA'])");
  module.def("load_bytes", &LoadBytes, py::arg("data"), py::arg("name") = "<bytes>",
             "load_bytes(data: bytes | bytearray | memoryview | mmap.mmap, name: str = \"<bytes>\") -> Result\n\n"
             "Loads an image held in memory: any object with the buffer protocol (contiguous), read in place\n"
             "without a copy and only during the call. The Result's ``path`` is ``name``. The same bytes give\n"
             "the same Result as ``load`` of a file holding them. A ``data`` without the buffer protocol or a\n"
             "``name`` that is not a str raises TypeError. Other Python threads run while it is read.");
  module.def("scan", &Scan, py::arg("paths"), py::arg("jobs") = py::none(),
             "scan(paths: Iterable[str | bytes | os.PathLike], jobs: int | None = None) -> Iterator[Result]\n\n"
             "Loads each path of ``paths`` on ``jobs`` worker threads (default: the number of processors;\n"
             "from 1 to 256, else ValueError) and yields the Results in input order. ``paths`` is read\n"
             "lazily, as results are taken, with at most four paths a worker in flight, so any number of paths\n"
             "(a generator over a database, a list file of millions) runs in bounded memory. With ``jobs=1``\n"
             "each path is loaded on the calling thread when its result is asked for. The loads run without\n"
             "the GIL. An exception raised by ``paths``, and the TypeError of an item that is not a path, is\n"
             "raised in its turn, after the results of the paths before it.\n\n"
             ">>> for r in brasquellotherin.scan(paths, jobs=4):\n"
             "...     print(r.path, r.status, r.declhash)");

  // help() and the reprs of the types name the package, which is what users import.
  for (const char* name : {"Declare", "Reason", "Result", "ScanIterator", "load", "load_bytes", "scan"}) {
    module.attr(name).attr("__module__") = "brasquellotherin";
  }
}
