#pragma once
// Loads paths on worker threads, each with its own loader, and gives the
// results back in the order the paths were added. It knows nothing of Python:
// the caller adds paths and takes results, and lets other Python threads run
// while it waits.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analysis/owned_result.h"
#include "analysis/loader.h"
#include "platform/path_text.h"
#include "platform/worker_threads.h"

namespace brasq::python {

struct PathLoaded {
  PathText path;
  OwnedResult result;
  // The declare hash (empty when there is none), worked out by the worker
  // that loaded the path; nothing when the caller's thread loaded it.
  std::optional<std::string> hash;
};

class PathLoads {
 public:
  // With no workers, TakeOldest loads on the caller's thread.
  explicit PathLoads(unsigned workers);
  ~PathLoads();  // stops
  PathLoads(const PathLoads&) = delete;
  PathLoads& operator=(const PathLoads&) = delete;

  void Add(PathText path);
  // Paths added and not yet taken.
  std::size_t InFlight() const { return window_.size(); }
  // Whether the oldest path in flight is loaded, so that TakeOldest would not
  // wait (never without workers: TakeOldest loads it then).
  bool OldestDone();
  // Gives the oldest path in flight (there must be one) with its result, once
  // loaded: waits for it at most `most`, and gives nothing when that was not
  // long enough. Without workers, loads it then. Rethrows what its load threw
  // (std::bad_alloc).
  std::optional<PathLoaded> TakeOldest(std::chrono::milliseconds most);
  // Stops the workers and waits for them: a load in hand ends as soon as it
  // can (a hash at its next group of rows), and the paths in flight are given
  // up. No path is added or taken after it.
  void Stop();

 private:
  struct Job {
    PathText path;
    // Under the mutex, set by the worker:
    std::optional<OwnedResult> result;
    std::optional<std::string> hash;
    std::exception_ptr error;

    bool Done() const { return result || error; }
  };
  // Tells the workers to return, without waiting for them.
  void TellToStop();
  void Work();

  std::deque<std::unique_ptr<Job>> window_;  // in input order; only the caller's thread changes it
  Loader ownLoader_;                         // the caller's, without workers

  std::mutex mutex_;
  std::condition_variable workReady_;  // a path was added, or the loads stop
  std::condition_variable jobDone_;
  std::deque<Job*> queue_;
  // Set under the mutex; a worker's hash also looks at it between groups of rows.
  std::atomic<bool> stopping_ = false;
  WorkerThreads workers_;  // last: they start once the rest is built
};

}  // namespace brasq::python
