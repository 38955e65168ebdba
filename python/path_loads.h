#pragma once
// Loads paths on worker threads, each with its own loader, and gives the
// results back in the order the paths were added. It knows nothing of Python:
// the caller adds paths and takes results, and lets other Python threads run
// while it waits.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "analysis/kept_result.h"
#include "analysis/loader.h"
#include "platform/path_text.h"
#include "platform/worker_threads.h"

namespace brasq::python {

struct PathLoaded {
  PathText path;
  KeptResult result;
};

class PathLoads {
 public:
  // With no workers, TakeOldest loads on the caller's thread.
  explicit PathLoads(unsigned workers);
  ~PathLoads();  // stops the workers once their loads in hand are done
  PathLoads(const PathLoads&) = delete;
  PathLoads& operator=(const PathLoads&) = delete;

  void Add(PathText path);
  // Paths added and not yet taken.
  std::size_t InFlight() const { return window_.size(); }
  // Whether the oldest path in flight is loaded, so that TakeOldest would not
  // wait (never without workers: TakeOldest loads it then).
  bool OldestDone();
  // Waits for the oldest path in flight (there must be one) and gives it with
  // its result. Rethrows what its load threw (std::bad_alloc).
  PathLoaded TakeOldest();

 private:
  struct Job {
    PathText path;
    // Under the mutex, set by the worker:
    std::optional<KeptResult> result;
    std::exception_ptr error;
  };
  void Stop();
  // Tells the workers to return, without waiting for them.
  void TellToStop();
  void Work();

  std::deque<std::unique_ptr<Job>> window_;  // in input order; only the caller's thread changes it
  Loader ownLoader_;                         // the caller's, without workers

  std::mutex mutex_;
  std::condition_variable workReady_;  // a path was added, or the loads stop
  std::condition_variable jobDone_;
  std::deque<Job*> queue_;
  bool stopping_ = false;
  WorkerThreads workers_;  // last: they start once the rest is built
};

}  // namespace brasq::python
