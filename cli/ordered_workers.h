#pragma once
// Loads the paths of a run on worker threads and hands their records back in
// input order. The caller's thread is one of the loaders: while the oldest
// path is not ready, it loads a queued one instead of waiting. Each loader
// keeps its own PathRecord (loader and names) from path to path; nothing is
// shared between them but the queue of paths and the window of jobs. A job
// holds its records' text up to a fixed size; a path whose records pass it
// waits, its worker parked, until its turn comes, and is then written by its
// worker straight to the output while the run waits (on the caller's thread,
// the paths before it are written first). So memory depends on the number of
// loaders, never on the number of paths or of the records a path gives.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "cli/path_record.h"
#include "cli/record_sink.h"
#include "cli/path_source.h"
#include "platform/worker_threads.h"

namespace brasq::cli {

class OrderedWorkers {
 public:
  using MakeRecord = std::function<std::unique_ptr<PathRecord>()>;

  // `loaders` threads load: the caller's and loaders − 1 workers. `output`
  // gets the records in input order from the caller's thread, or from a
  // worker while the caller waits for its job; `stop` is set by the caller to
  // end the run.
  OrderedWorkers(unsigned loaders, const MakeRecord& makeRecord, RecordSink& output, std::atomic<bool>& stop);
  ~OrderedWorkers();  // stops the workers and waits for them
  OrderedWorkers(const OrderedWorkers&) = delete;
  OrderedWorkers& operator=(const OrderedWorkers&) = delete;

  bool HasRoom() const { return window_.size() < capacity_; }
  bool Empty() const { return window_.empty(); }
  void Add(RunPath path);

  // Whether the oldest path's records can be written without waiting.
  bool OldestReady();
  // Loads the next queued path on the caller's thread, writing first what
  // comes before it should its records grow large; false when none is queued.
  bool LoadQueued();
  // Waits for the oldest path, hands its records to the output and forgets
  // it. Rethrows std::bad_alloc from its worker.
  void WriteOldest();

 private:
  struct Job;
  class JobSink;
  // A job for `path`: one done with before, or a new one.
  std::unique_ptr<Job> TakeJob(RunPath path);
  // Writes what the job holds.
  void WriteHeld(Job& job);
  // Ends the workers and waits for them.
  void Stop();
  // Tells the workers to return, without waiting for them.
  void TellToStop();
  void Work(PathRecord& record);
  // Takes the job's turn at the output: in a worker, by waiting for it (false
  // when the run stopped); on the caller's thread, by writing the jobs before it.
  bool TakeTurn(Job& job);
  // Loads the job with `record`, marking it done; false when it ran out of memory.
  bool Load(Job& job, PathRecord& record, std::string& text);

  RecordSink& output_;
  std::atomic<bool>& stop_;
  std::size_t capacity_;
  std::deque<std::unique_ptr<Job>> window_;  // in input order; only the caller's thread changes it
  // Jobs written and forgotten, kept with their buffers for the next paths;
  // never more than the window holds, and none is freed while workers run.
  std::vector<std::unique_ptr<Job>> spare_;

  std::mutex mutex_;
  std::condition_variable workReady_;  // a path was queued, or the run stops
  std::deque<Job*> queue_;
  bool stopping_ = false;
  std::vector<std::unique_ptr<PathRecord>> records_;  // the workers', then the caller's
  std::string callerText_;
  WorkerThreads workers_;  // last: they start once the rest is built
};

}  // namespace brasq::cli
