#include "python/scan_iterator.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <optional>
#include <utility>

#include "python/path_argument.h"
#include "python/result_types.h"

namespace brasq::python {
namespace py = pybind11;

namespace {

// A wait for the oldest path is cut into slices this long: between them the
// main thread takes the GIL to run signal handlers (Ctrl-C), which Python
// runs nowhere else.
constexpr std::chrono::milliseconds kSignalSlice{50};

}  // namespace

class ScanIterator::Running {
 public:
  explicit Running(bool& running) : running_(running) {
    if (running_) throw py::value_error("scan iterator already executing");
    running_ = true;
  }
  ~Running() { running_ = false; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  bool& running_;
};

ScanIterator::ScanIterator(py::iterator paths, unsigned jobs, const scan::ScanOptions& options, bool recursive,
                           scan::PathGlobs globs)
    : paths_(std::move(paths)),
      recursive_(recursive),
      globs_(std::move(globs)),
      window_(jobs == 1 ? 1 : kPathsInFlightPerWorker * jobs),
      loads_(jobs == 1 ? 0 : jobs, options) {}

ScanIterator::~ScanIterator() {
  // Python holds the GIL as the object goes.
  const py::gil_scoped_release release;
  loads_.Stop();
}

void ScanIterator::Close() {
  const Running running(running_);
  if (closed_) return;
  closed_ = true;
  pathsEnded_ = true;
  {
    const py::gil_scoped_release release;
    loads_.Stop();
  }
  shown_.clear();
  walk_.reset();
  current_.reset();
  pathsError_ = nullptr;
  // A generator's own clean-up (its finally blocks) runs now, not when the
  // iterator is collected.
  paths_ = py::iterator();
}

void ScanIterator::Fill() {
  while (!pathsEnded_ && loads_.InFlight() < window_ && !loads_.OldestDone()) {
    try {
      if (PutWalked()) continue;
      const py::object next = py::reinterpret_steal<py::object>(PyIter_Next(paths_.ptr()));
      if (!next) {
        if (PyErr_Occurred()) throw py::error_already_set();
        pathsEnded_ = true;
        return;
      }
      Put(PathArgumentOf(next));
    } catch (...) {
      pathsError_ = std::current_exception();
      pathsEnded_ = true;
    }
  }
}

bool ScanIterator::Put(PathArgument path) {
  if (recursive_ || !globs_.Empty()) {
    const std::string relative = scan::GlobbedPath(path.path);
    std::error_code error;
    if (recursive_ && std::filesystem::is_directory(path.path, error)) {
      if (!globs_.EntersListedFolder(relative)) return false;
      walk_.emplace(globs_);
      std::optional<scan::WalkedEntry> unreadable = walk_->Start(path.path);
      if (!unreadable) return PutWalked();
      loads_.Add(std::move(*unreadable));
      shown_.push_back(std::move(path.shown));
      return true;
    }
    if (!globs_.TakesListedFile(relative)) return false;
  }
  loads_.Add({std::move(path.path), nullptr, {}, {}});
  shown_.push_back(std::move(path.shown));
  return true;
}

bool ScanIterator::PutWalked() {
  if (!walk_) return false;
  std::optional<scan::WalkedEntry> entry = walk_->Next();
  if (!entry) {
    walk_.reset();
    return false;
  }
  // Shown as os.fsdecode shows the walked path's bytes.
  py::str shown = PathArgumentOf(py::bytes(entry->path)).shown;
  loads_.Add(std::move(*entry));
  shown_.push_back(std::move(shown));
  return true;
}

py::object ScanIterator::Next() {
  // Another Python thread may call while this one waits without the GIL.
  const Running running(running_);
  if (closed_) throw py::stop_iteration();
  // The next result of the path in hand, if it has more; else the next path's
  // first (a path whose reading stopped may have none).
  while (!current_ || givenOfCurrent_ == current_->records.size()) {
    current_.reset();
    TakeNextPath();
  }
  scan::OwnedRecord& record = current_->records[givenOfCurrent_++];
  return py::cast(Result::Of(currentShown_, current_->path, std::move(record)));
}

void ScanIterator::TakeNextPath() {
  Fill();
  if (shown_.empty()) {
    if (pathsError_) std::rethrow_exception(std::exchange(pathsError_, nullptr));
    throw py::stop_iteration();
  }
  std::optional<PathLoaded> loaded;
  while (!loaded) {
    try {
      const py::gil_scoped_release release;
      loaded = loads_.TakeOldest(kSignalSlice);
    } catch (...) {
      // Its load failed (out of memory): the path is given up.
      shown_.pop_front();
      throw;
    }
    // A KeyboardInterrupt leaves the path in flight, for the next call.
    if (!loaded && PyErr_CheckSignals() != 0) throw py::error_already_set();
  }
  currentShown_ = std::move(shown_.front());
  shown_.pop_front();
  current_ = std::move(loaded);
  givenOfCurrent_ = 0;
}

void BindScanIterator(py::module_& module) {
  py::class_<ScanIterator>(module, "ScanIterator",
                           "The results of scan(), in the order of its paths. Closing it (``close()``, or leaving\n"
                           "its ``with`` block) stops its workers at once; so does letting go of it.")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &ScanIterator::Next)
      .def("close", &ScanIterator::Close,
           "close() -> None\n\n"
           "Stops the workers and gives up the paths in flight: a load in hand ends at its next group of\n"
           "rows, and other Python threads run meanwhile. Later results raise StopIteration. Closing again\n"
           "does nothing.")
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](ScanIterator& self, const py::args&) { self.Close(); });
}

}  // namespace brasq::python
