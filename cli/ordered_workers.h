#pragma once
// Loads the paths of a run on worker threads and writes their records in input
// order. The worker that finishes the oldest path writes it, and every later
// path already done, itself: a record never waits for a thread to wake up and
// write it, and the caller's thread only queues paths. Each worker keeps its
// own path loader (reader and names) from path to path; nothing is shared
// between them but the queue of paths and the jobs in flight.
//
// A job holds its records' text up to a fixed size; a path whose records pass
// it waits, its worker parked, until its turn comes, and its worker then
// writes the rest straight to the output. Only a few jobs a worker are in
// flight at once, so memory depends on the number of workers, never on the
// number of paths or of the records a path gives.
//
// Every wait is on a condition variable under the one mutex that guards what
// it waits for, so no notice can fall between a look and the sleep. One
// thread at a time holds the output; it is handed on under that mutex.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "cli/record_sink.h"
#include "cli/run_path.h"
#include "platform/worker_threads.h"

namespace brasq::cli {

class OrderedWorkers {
 public:
  // Loads a path and writes its records to the output given; false when they
  // ended early. One belongs to one worker, which keeps it for every path.
  using LoadPath = std::function<bool(const RunPath&, RecordOutput)>;
  using MakeLoadPath = std::function<LoadPath()>;
  // Hands what the output gathered to the reader.
  using FlushOutput = std::function<void()>;

  // `workers` threads load and write to `output`, one at a time; while the
  // caller waits, it calls `flushOutput` when written records have waited a
  // moment. `stop` ends the run: it is set here when the run ends early, and
  // by the output when it wants no more.
  OrderedWorkers(unsigned workers, const MakeLoadPath& makeLoadPath, RecordSink& output,
                 FlushOutput flushOutput, std::atomic<bool>& stop);
  ~OrderedWorkers();  // stops the workers and waits for them
  OrderedWorkers(const OrderedWorkers&) = delete;
  OrderedWorkers& operator=(const OrderedWorkers&) = delete;

  // Queues a path, first waiting while the queue is full; a path added after
  // the run stopped is dropped. Throws std::bad_alloc when a worker ran out
  // of memory.
  void Add(RunPath path);
  // Waits until every path added is written, or the run stopped. Throws as Add.
  void Finish();

 private:
  struct Job;
  class JobSink;
  // How far a job has come. Its worker moves it on, under the mutex.
  enum class Progress { kLoading, kWantsTurn, kDone };

  // Waits, flushing the output now and then, until `ready` holds or the run
  // stops; then throws what a worker could not.
  template <typename Ready>
  void WaitAsCaller(std::unique_lock<std::mutex>& lock, Ready ready);
  // Flushes the output if it holds records and no one writes.
  void FlushIfIdle(std::unique_lock<std::mutex>& lock);
  // Tells everyone the run ends, without waiting for the workers.
  void TellToStop();
  void StopLocked();
  void Work(const LoadPath& loadPath);
  // With the lock held: the next path to load, as a job in flight; null when the run stops.
  Job* NextJob(std::unique_lock<std::mutex>& lock);
  void Load(Job& job, const LoadPath& loadPath, std::string& text);
  // In the job's worker, once its load ended, with the lock held: marks it
  // done and writes what is ready if the output is free (or already this worker's).
  void Done(Job& job, std::unique_lock<std::mutex>& lock);
  // In the job's worker: waits for its turn at the output; false when the run stopped.
  bool TakeTurn(Job& job);
  // With the output held: writes the jobs that are ready, oldest first, then
  // hands the output on, to the worker of a job waiting for its turn or to whoever comes.
  void WriteReady(std::unique_lock<std::mutex>& lock);
  // Writes what the job holds; false when the system ran out of memory.
  bool WriteHeld(Job& job);
  // Forgets the oldest job, written, keeping it for a later path.
  void Retire();

  RecordSink& output_;
  FlushOutput flushOutput_;
  std::atomic<bool>& stop_;
  const std::size_t mostInFlight_;  // jobs loading or holding records
  const std::size_t mostQueued_;    // paths waiting for a worker

  std::mutex mutex_;  // guards all below but the workers
  std::condition_variable workReady_;    // a path can be taken, or the run stops
  std::condition_variable turnGiven_;    // a job was given its turn, or the run stops
  std::condition_variable callerWakes_;  // the queue has room, all is written, or the run stops
  std::deque<RunPath> queued_;
  std::deque<std::unique_ptr<Job>> inFlight_;  // in input order
  // Jobs written, kept with their buffers for the next paths; never more than
  // can be in flight.
  std::vector<std::unique_ptr<Job>> spare_;
  bool outputHeld_ = false;  // a thread writes, or a job's worker has its turn
  bool unflushed_ = false;   // records were written since the last flush
  std::chrono::steady_clock::time_point unflushedSince_;
  bool callerWaits_ = false;
  unsigned idleWorkers_ = 0;  // workers waiting for a path
  bool stopping_ = false;
  bool outOfMemory_ = false;
  std::vector<LoadPath> loadPaths_;  // one a worker
  WorkerThreads workers_;            // last: they start once the rest is built
};

}  // namespace brasq::cli
