#pragma once
// Loads the paths of a run on worker threads and hands their results back in
// input order. Each worker keeps its own loader (reader and names) from
// file to file; nothing is shared between workers but the queue of paths and the
// window of results. The window holds a few results per worker, each at most a
// fixed size (see ResultText), so memory depends on the number of workers, never
// on the number of paths.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "analysis/loader.h"
#include "cli/path_source.h"

namespace brasq::cli {

// What the run needs to know of a path beside its record.
struct PathOutcome {
  bool loaded = false;
  bool rejected = false;      // not loaded, as not of the expected kind
  bool opensSection = false;  // its record begins a section (a text heading)
  std::string message;        // the line for standard error, or empty
};

// Loads `path` through `loader` and writes its record to `record`; fills
// `outcome` before the first byte of the record.
using PathWork =
    std::function<void(Loader& loader, const RunPath& path, PathOutcome& outcome, std::ostream& record)>;

class OrderedLoads {
 public:
  // `report` receives the records; only the thread that calls WriteOldest, or
  // a worker while it has been given the turn, writes to it.
  OrderedLoads(unsigned workers, PathWork work, std::streambuf& report);
  ~OrderedLoads();  // stops the workers and waits for them
  OrderedLoads(const OrderedLoads&) = delete;
  OrderedLoads& operator=(const OrderedLoads&) = delete;

  // Whether another path may be added. One worker takes a path only once the
  // one before it is written, as a run without threads would.
  bool HasRoom() const { return window_.size() < capacity_; }
  bool Empty() const { return window_.empty(); }
  void Add(RunPath path);

  // Waits for the oldest path (or, without `wait`, gives nothing when it is
  // not ready); calls `before` with its outcome, then writes its record to the
  // report (or lets its worker write it) and forgets the path. Throws
  // std::bad_alloc when its worker ran out of memory.
  std::optional<PathOutcome> WriteOldest(const std::function<void(const PathOutcome&)>& before, bool wait);

 private:
  struct Job;
  void Stop();
  void Work();
  std::streambuf* WaitForTurn(Job& job);

  PathWork work_;
  std::streambuf& report_;
  std::size_t capacity_;
  std::deque<std::unique_ptr<Job>> window_;  // in input order; only the caller's thread changes it

  std::mutex mutex_;
  std::condition_variable workReady_;   // a path was queued, or the run stops
  std::condition_variable jobChanged_;  // a job finished or asks for its turn
  std::condition_variable turnGiven_;
  std::deque<Job*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;  // last: they start once the rest is built
};

}  // namespace brasq::cli
