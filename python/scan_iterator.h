#pragma once
// The iterator that scan() returns: it pulls paths from the caller's iterable
// as it goes, holds a bounded window of them in flight on the workers, and
// gives their results in input order.
#include <pybind11/pybind11.h>

#include <cstddef>
#include <deque>
#include <exception>
#include <optional>

#include "python/path_argument.h"
#include "python/path_loads.h"
#include "scan/folder_walk.h"
#include "scan/path_globs.h"

namespace brasq::python {

class ScanIterator {
 public:
  // `jobs` from 1 to kMostWorkers; with 1 the caller's thread loads each path as
  // it is asked for, so the iterable is read no further than the results taken.
  // A path gives one result, or with archives one a member, each in turn.
  // With `recursive`, a path that is a folder gives the files of its walk;
  // the patterns choose among the paths given and the files walked.
  ScanIterator(pybind11::iterator paths, unsigned jobs, const scan::ScanOptions& options, bool recursive,
               scan::PathGlobs globs);
  ~ScanIterator();  // stops the workers, as Close does
  ScanIterator(const ScanIterator&) = delete;
  ScanIterator& operator=(const ScanIterator&) = delete;

  // The next result; raises StopIteration at the end, and in its turn what
  // the iterable raised or the TypeError of a value that is not a path.
  pybind11::object Next();
  // Stops the workers, letting other Python threads run while it waits for
  // them, and lets go of the iterable; Next then raises StopIteration.
  void Close();

 private:
  // Raises ValueError while another thread is in a call that let go of the GIL.
  class Running;
  // Pulls paths until the window is full or the iterable has ended, or the
  // oldest path is loaded: its result goes first, as the next path may be long
  // in coming (from a slow source), as the command line does with its list.
  void Fill();
  // Puts a path into flight, shown as given, or the next entry of the walk
  // under way; false when the patterns leave the path out or the walk is over.
  bool Put(PathArgument path);
  bool PutWalked();
  // Waits for the oldest path in flight and makes it the current one; raises
  // StopIteration when there is none, or in its turn what the iterable raised.
  void TakeNextPath();

  pybind11::iterator paths_;
  const bool recursive_;
  const scan::PathGlobs globs_;
  std::optional<scan::FolderWalk> walk_;  // of the folder given last, while it lasts
  std::size_t window_;
  bool pathsEnded_ = false;
  bool closed_ = false;
  bool running_ = false;             // a call of Next or Close is under way (it lets go of the GIL)
  std::deque<pybind11::str> shown_;  // the paths in flight as given, in input order
  std::exception_ptr pathsError_;    // raised once the paths before it are given
  // The path whose results are being given, as given and loaded, and how many
  // of its results have been.
  pybind11::str currentShown_;
  std::optional<PathLoaded> current_;
  std::size_t givenOfCurrent_ = 0;
  PathLoads loads_;
};

// Adds the iterator type, which scan() returns, to `module`.
void BindScanIterator(pybind11::module_& module);

}  // namespace brasq::python
