#pragma once
// Scans paths on worker threads, each with its own scanner, and gives the
// records back in the order the paths were added. It knows nothing of Python:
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

#include "platform/path_text.h"
#include "platform/worker_threads.h"
#include "scan/folder_walk.h"
#include "scan/owned_record.h"
#include "scan/scan_options.h"
#include "scan/scanner.h"

namespace brasq::python {

struct PathLoaded {
  PathText path;
  // The path's record, or with archives one for each of its members, in
  // archive order. A worker works out each declare hash; the caller's thread
  // leaves them to the Result.
  std::vector<scan::OwnedRecord> records;
};

class PathLoads {
 public:
  // With no workers, TakeOldest loads on the caller's thread.
  PathLoads(unsigned workers, const scan::ScanOptions& options);
  ~PathLoads();  // stops
  PathLoads(const PathLoads&) = delete;
  PathLoads& operator=(const PathLoads&) = delete;

  // A path to open as given, or a file or unreadable folder of a walk.
  void Add(scan::WalkedEntry entry);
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
    scan::WalkedEntry entry;
    // Under the mutex, set by the worker:
    std::optional<std::vector<scan::OwnedRecord>> records;
    std::exception_ptr error;

    bool Done() const { return records || error; }
  };
  // Tells the workers to return, without waiting for them.
  void TellToStop();
  void Work();
  // The records of `entry`, each from `scanner`, read until the loads stop.
  static std::vector<scan::OwnedRecord> Load(scan::Scanner& scanner, const scan::WalkedEntry& entry);

  // The workers' options work out the declare hash; the caller's thread
  // leaves it to the Result.
  const scan::ScanOptions workerOptions_;
  std::deque<std::unique_ptr<Job>> window_;  // in input order; only the caller's thread changes it
  scan::Scanner ownScanner_;                 // the caller's, without workers

  std::mutex mutex_;
  std::condition_variable workReady_;  // a path was added, or the loads stop
  std::condition_variable jobDone_;
  std::deque<Job*> queue_;
  // Set under the mutex; a worker's hash also looks at it between groups of rows.
  std::atomic<bool> stopping_ = false;
  WorkerThreads workers_;  // last: they start once the rest is built
};

}  // namespace brasq::python
