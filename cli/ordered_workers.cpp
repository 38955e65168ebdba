#include "cli/ordered_workers.h"

#include <new>

namespace brasq::cli {
namespace {

// A record longer than this waits for its turn and goes straight to the output.
constexpr std::size_t kLargestHeldRecord = 1 << 20;
// Finished records wait for the oldest path within this many paths per worker.
constexpr std::size_t kPathsPerWorker = 4;

}  // namespace

struct OrderedWorkers::Job {
  explicit Job(RunPath p) : path(std::move(p)) {}

  RunPath path;
  PathOutcome outcome;
  std::string text;
  // Under the mutex:
  bool done = false;
  bool wantsTurn = false;
  bool hasTurn = false;
  bool outOfMemory = false;
};

OrderedWorkers::OrderedWorkers(unsigned workers, const MakeRecord& makeRecord, OutputBlock& output,
                               std::atomic<bool>& stop)
    : output_(output), stop_(stop), capacity_(kPathsPerWorker * workers) {
  for (unsigned i = 0; i < workers; ++i) records_.push_back(makeRecord());
  workers_.reserve(workers);
  try {
    for (const auto& record : records_) workers_.emplace_back([this, &record = *record] { Work(record); });
  } catch (...) {
    // The destructor does not run for an object whose constructor threw.
    Stop();
    throw;
  }
}

OrderedWorkers::~OrderedWorkers() { Stop(); }

void OrderedWorkers::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_ = true;
  workReady_.notify_all();
  turnGiven_.notify_all();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

void OrderedWorkers::Add(RunPath path) {
  window_.push_back(std::make_unique<Job>(std::move(path)));
  Job* const job = window_.back().get();
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(job);
  }
  workReady_.notify_one();
}

void OrderedWorkers::Work(PathRecord& record) {
  for (;;) {
    Job* job = nullptr;
    {
      std::unique_lock lock(mutex_);
      workReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = queue_.front();
      queue_.pop_front();
    }
    bool outOfMemory = false;
    try {
      if (!stop_.load(std::memory_order_relaxed)) {
        job->outcome = record.Load(job->path);
        record.Write(job->text, kLargestHeldRecord, [this, job](std::string& text) {
          if (!job->hasTurn && !WaitForTurn(*job)) return false;
          output_.Append(text);
          text.clear();
          return !output_.Error();
        });
      }
    } catch (const std::bad_alloc&) {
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

bool OrderedWorkers::WaitForTurn(Job& job) {
  std::unique_lock lock(mutex_);
  job.wantsTurn = true;
  jobChanged_.notify_all();
  turnGiven_.wait(lock, [&] { return stopping_ || job.hasTurn; });
  return !stopping_;
}

bool OrderedWorkers::OldestReady() {
  Job& job = *window_.front();
  const std::lock_guard lock(mutex_);
  return job.done || job.wantsTurn;
}

PathOutcome OrderedWorkers::WriteOldest(const Opening& opening) {
  Job& job = *window_.front();
  bool streaming = false;
  {
    std::unique_lock lock(mutex_);
    jobChanged_.wait(lock, [&] { return job.done || job.wantsTurn; });
    if (job.outOfMemory) throw std::bad_alloc();
    streaming = !job.done;
  }
  opening(job.outcome);
  if (streaming) {
    // The worker writes the rest itself; the output is its until the job is done.
    std::unique_lock lock(mutex_);
    job.hasTurn = true;
    turnGiven_.notify_all();
    jobChanged_.wait(lock, [&] { return job.done; });
    if (job.outOfMemory) throw std::bad_alloc();
  }
  output_.Append(job.text);
  PathOutcome outcome = std::move(job.outcome);
  window_.pop_front();
  return outcome;
}

}  // namespace brasq::cli
