#include "python/scan_iterator.h"

#include "python/path_argument.h"
#include "python/result_types.h"

namespace brasq::python {
namespace py = pybind11;

namespace {

// Paths per worker in flight, as the command line holds them.
constexpr std::size_t kPathsPerWorker = 4;

}  // namespace

ScanIterator::ScanIterator(py::iterator paths, unsigned jobs)
    : paths_(std::move(paths)), window_(jobs == 1 ? 1 : kPathsPerWorker * jobs), loads_(jobs == 1 ? 0 : jobs) {}

void ScanIterator::Fill() {
  while (!pathsEnded_ && loads_.InFlight() < window_ && !loads_.OldestDone()) {
    try {
      const py::object next = py::reinterpret_steal<py::object>(PyIter_Next(paths_.ptr()));
      if (!next) {
        if (PyErr_Occurred()) throw py::error_already_set();
        pathsEnded_ = true;
        return;
      }
      PathArgument path = PathArgumentOf(next);
      loads_.Add(std::move(path.path));
      shown_.push_back(std::move(path.shown));
    } catch (...) {
      pathsError_ = std::current_exception();
      pathsEnded_ = true;
    }
  }
}

py::object ScanIterator::Next() {
  // Another Python thread may call while this one waits without the GIL.
  if (running_) throw py::value_error("scan iterator already executing");
  running_ = true;
  struct Done {
    bool& running;
    ~Done() { running = false; }
  } done{running_};

  Fill();
  if (shown_.empty()) {
    if (pathsError_) std::rethrow_exception(std::exchange(pathsError_, nullptr));
    throw py::stop_iteration();
  }
  const py::str shown = std::move(shown_.front());
  shown_.pop_front();
  std::optional<PathLoaded> loaded;
  {
    const py::gil_scoped_release release;
    loaded.emplace(loads_.TakeOldest());
  }
  return py::cast(Result(shown, std::move(loaded->path), std::move(loaded->result)));
}

void BindScanIterator(py::module_& module) {
  py::class_<ScanIterator>(module, "ScanIterator", "The results of scan(), in the order of its paths.")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &ScanIterator::Next);
}

}  // namespace brasq::python
