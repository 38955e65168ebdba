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

#include "analysis/loader.h"
#include "archives/archive_options.h"
#include "platform/path_text.h"
#include "platform/worker_threads.h"
#include "python/member_results.h"

namespace brasq::python {

// How each path is loaded.
struct LoadOptions {
  // With them, a path whose content is an archive gives a result for each of
  // its members, loaded from memory.
  std::optional<archives::ArchiveOptions> archives;
  // Whether each result has the MD5, SHA-1 and SHA-256 of the bytes it was
  // loaded from, which reads every byte of each file.
  bool digests = false;
};

struct PathLoaded {
  PathText path;
  // The path's result (under no member name), or with archives one for each
  // of its members, in archive order. A worker works out each declare hash;
  // the caller's thread leaves them to the Result.
  std::vector<MemberResult> results;
};

class PathLoads {
 public:
  // With no workers, TakeOldest loads on the caller's thread.
  PathLoads(unsigned workers, LoadOptions options);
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
    std::optional<std::vector<MemberResult>> results;
    std::exception_ptr error;

    bool Done() const { return results || error; }
  };
  // Tells the workers to return, without waiting for them.
  void TellToStop();
  void Work();
  // The results of `path`, each from `loader`, read until the loads stop.
  std::vector<MemberResult> Load(Loader& loader, const PathText& path) const;

  const LoadOptions options_;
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
