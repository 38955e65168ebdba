/*
 * Runs each path's work on a worker thread with its own Loader, while the caller's thread keeps
 * window_ in input order and writes its front through WriteOldest. A worker writes the record into
 * its job's ResultText; once that passes kLargestHeldRecord, WaitForTurn blocks the worker until
 * WriteOldest grants the job its turn, and the rest goes straight to the report. The flags done,
 * wantsTurn, hasTurn and outOfMemory change only under mutex_.
 */
#include "cli/ordered_loads.h"

#include <new>

#include "cli/result_text.h"

namespace brasq::cli {
namespace {

// A record longer than this goes straight to the report once its turn comes.
constexpr std::size_t kLargestHeldRecord = 1 << 20;
// Finished results wait for the oldest path within this many paths per worker.
constexpr std::size_t kPathsPerWorker = 4;

}  // namespace

struct OrderedLoads::Job {
  Job(RunPath p, OrderedLoads& loads)
      : path(std::move(p)), text(kLargestHeldRecord, [this, &loads] { return loads.WaitForTurn(*this); }) {}

  RunPath path;
  PathOutcome outcome;
  ResultText text;
  // Under the mutex:
  bool done = false;
  bool wantsTurn = false;
  bool hasTurn = false;
  bool outOfMemory = false;
};

OrderedLoads::OrderedLoads(unsigned workers, PathWork work, std::streambuf& report)
    : work_(std::move(work)), report_(report), capacity_(workers == 1 ? 1 : kPathsPerWorker * workers) {
  workers_.reserve(workers);
  try {
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
  } catch (...) {
    // Joins the threads already started; a joinable std::thread destroyed by the unwinding would
    // end the program.
    Stop();
    throw;
  }
}

OrderedLoads::~OrderedLoads() { Stop(); }

void OrderedLoads::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workReady_.notify_all();
  turnGiven_.notify_all();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

void OrderedLoads::Add(RunPath path) {
  auto job = std::make_unique<Job>(std::move(path), *this);
  Job* const raw = job.get();
  window_.push_back(std::move(job));
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(raw);
  }
  workReady_.notify_one();
}

void OrderedLoads::Work() {
  Loader loader;
  for (;;) {
    Job* job = nullptr;
    {
      std::unique_lock lock(mutex_);
      workReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Jobs still queued at a stop are never run.
      if (stopping_) return;
      job = queue_.front();
      queue_.pop_front();
    }
    bool outOfMemory = false;
    try {
      std::ostream record(&job->text);
      work_(loader, job->path, job->outcome, record);
    } catch (const std::bad_alloc&) {
      // Kept on the job and rethrown on the caller's thread by WriteOldest.
      outOfMemory = true;
    }
    {
      const std::lock_guard lock(mutex_);
      job->done = true;
      job->outOfMemory = outOfMemory;
    }
    jobChanged_.notify_all();
  }
}

std::streambuf* OrderedLoads::WaitForTurn(Job& job) {
  std::unique_lock lock(mutex_);
  job.wantsTurn = true;
  jobChanged_.notify_all();
  turnGiven_.wait(lock, [&] { return stopping_ || job.hasTurn; });
  return stopping_ ? nullptr : &report_;
}

std::optional<PathOutcome> OrderedLoads::WriteOldest(const std::function<void(const PathOutcome&)>& before, bool wait) {
  Job& job = *window_.front();
  bool streaming = false;
  {
    std::unique_lock lock(mutex_);
    const auto ready = [&] { return job.done || job.wantsTurn; };
    if (!wait && !ready()) return std::nullopt;
    jobChanged_.wait(lock, ready);
    if (job.outOfMemory) throw std::bad_alloc();
    // A job that asked for its turn before finishing is streamed by its worker.
    streaming = !job.done;
  }
  // `before` runs ahead of any byte of the record.
  before(job.outcome);
  if (streaming) {
    std::unique_lock lock(mutex_);
    job.hasTurn = true;
    turnGiven_.notify_all();
    // The front stays in the window until its worker finishes, so the next record cannot start
    // early.
    jobChanged_.wait(lock, [&] { return job.done; });
    if (job.outOfMemory) throw std::bad_alloc();
  } else {
    const std::string_view held = job.text.Held();
    report_.sputn(held.data(), static_cast<std::streamsize>(held.size()));
  }
  PathOutcome outcome = std::move(job.outcome);
  window_.pop_front();
  return outcome;
}

}  // namespace brasq::cli
