#pragma once
// Loads the paths of a run on worker threads and hands their records back in
// input order. The caller's thread only writes: it never loads, so a record
// that is done never waits behind a load of its own. Each worker keeps its own
// path loader (reader and names) from path to path; nothing is shared between
// them but the queue of paths and the window of jobs. A job holds its records'
// text up to a fixed size; a path whose records pass it waits, its worker
// parked, until its turn comes, and is then written by its worker straight to
// the output while the caller waits. So memory depends on the number of
// workers, never on the number of paths or of the records a path gives.
//
// Every wait is on a condition variable under the one mutex that guards what
// it waits for, so no notice can fall between a look and the sleep.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "cli/run_path.h"
#include "cli/record_sink.h"
#include "platform/worker_threads.h"

namespace brasq::cli {

class OrderedWorkers {
 public:
  // Loads a path and writes its records to the output given; false when they
  // ended early. One belongs to one worker, which keeps it for every path.
  using LoadPath = std::function<bool(const RunPath&, RecordOutput)>;
  using MakeLoadPath = std::function<LoadPath()>;

  // `workers` threads load. `output` gets the records in input order from the
  // caller's thread, or from a worker while the caller waits for its job;
  // `stop` is set by the caller to end the run.
  OrderedWorkers(unsigned workers, const MakeLoadPath& makeLoadPath, RecordSink& output, std::atomic<bool>& stop);
  ~OrderedWorkers();  // stops the workers and waits for them
  OrderedWorkers(const OrderedWorkers&) = delete;
  OrderedWorkers& operator=(const OrderedWorkers&) = delete;

  bool HasRoom() const { return window_.size() < capacity_; }
  bool Empty() const { return window_.empty(); }
  void Add(RunPath path);

  // Whether the oldest path's records can be written without waiting.
  bool OldestReady() const;
  // Waits for the oldest path, hands its records to the output and forgets
  // it. Rethrows std::bad_alloc from its worker.
  void WriteOldest();
  // Waits until the oldest path's records can be written. Quick paths wake
  // the run once for several: it waits for a few paths after the oldest,
  // but never holds back a record that is ready for longer than a moment.
  void WaitForOldest();

 private:
  struct Job;
  class JobSink;
  // How far a job's load has come. Its worker moves it on; the caller's
  // thread waits on it. The records a job holds are written before each move.
  enum Progress : int { kLoading, kWantsTurn, kDone };
  // A job for `path`: one done with before, or a new one.
  std::unique_ptr<Job> TakeJob(RunPath path);
  // Writes what the job holds.
  void WriteHeld(Job& job);
  // Tells the workers to return, without waiting for them.
  void TellToStop();
  void Work(const LoadPath& loadPath);
  // Loads the job, marking it done.
  void Load(Job& job, const LoadPath& loadPath, std::string& text);
  // Moves the job on and wakes the caller if it waits for this job.
  void SetProgress(Job& job, Progress progress);
  // In the job's worker: waits for its turn at the output; false when the run stopped.
  bool TakeTurn(Job& job);
  // On the caller's thread: waits while the job is at `progress`, and returns where it is then.
  Progress WaitWhile(Job& job, Progress progress);

  RecordSink& output_;
  std::atomic<bool>& stop_;
  std::size_t capacity_;
  std::deque<std::unique_ptr<Job>> window_;  // in input order; only the caller's thread changes it
  // Jobs written and forgotten, kept with their buffers for the next paths;
  // never more than the window holds, and none is freed while workers run.
  std::vector<std::unique_ptr<Job>> spare_;

  std::mutex mutex_;  // guards the queue, the stop, and every job's progress and turn
  std::condition_variable workReady_;    // a path was queued, or the run stops
  std::condition_variable turnGiven_;    // a job was given its turn, or the run stops
  std::condition_variable jobProgress_;  // the job the caller waits for moved on
  std::deque<Job*> queue_;
  const Job* awaited_ = nullptr;  // the job the caller waits for
  bool stopping_ = false;
  std::vector<LoadPath> loadPaths_;  // one a worker
  WorkerThreads workers_;            // last: they start once the rest is built
};

}  // namespace brasq::cli
