#include "cli/ordered_workers.h"

#include <new>

namespace brasq::cli {
namespace {

// A job holding more than this of its records waits for its turn and goes
// straight to the output.
constexpr std::size_t kLargestHeld = 1 << 20;
// Finished records wait for the oldest path within this many paths per worker.
constexpr std::size_t kPathsPerWorker = 4;
// A job kept for the next path keeps its buffers up to this size.
constexpr std::size_t kKeptJobBytes = 64 * 1024;

// How far a job's load has come. Its loader sets it; the caller's thread waits
// on it. The records a job holds are written before each change, so whoever
// sees the change sees them.
enum Progress : int { kLoading, kWantsTurn, kDone };

}  // namespace

struct OrderedWorkers::Job {
  // A record held until the job's turn: whole, or opened and still growing in
  // its worker (then its text is not here).
  struct HeldRecord {
    PathOutcome outcome;
    std::string text;
    bool closed = false;
  };

  // Readies the job for a new path. A job is reused, and its records with
  // their buffers, so that a path costs no allocation in the steady state.
  void Reset(RunPath next) {
    path = std::move(next);
    std::size_t kept = records.capacity() * sizeof(HeldRecord);
    for (const HeldRecord& record : records) kept += record.text.capacity() + record.outcome.path.capacity();
    if (kept > kKeptJobBytes) records = {};
    held = 0;
    onCaller = false;
    outOfMemory = false;
    progress.store(kLoading, std::memory_order_relaxed);
    hasTurn.store(false, std::memory_order_relaxed);
  }

  HeldRecord& Hold(const PathOutcome& outcome) {
    if (held == records.size()) records.emplace_back();
    HeldRecord& record = records[held++];
    record.outcome.status = outcome.status;
    record.outcome.path.assign(outcome.path);
    record.outcome.errorLine.assign(outcome.errorLine);
    record.text.clear();
    record.closed = false;
    return record;
  }

  RunPath path{PathText()};
  std::vector<HeldRecord> records;  // the first `held` are this path's
  std::size_t held = 0;
  bool onCaller = false;     // loaded on the caller's thread
  bool outOfMemory = false;  // set by its loader before it is done
  std::atomic<int> progress = kLoading;
  std::atomic<bool> hasTurn = false;  // given by the caller's thread, or by the run's end
};

// A job's records as its loader makes them: held in the job, until they grow
// too large; then, once the job's turn has come, written to the output. A job
// the caller's thread loads while every path before it is written goes
// straight to the output.
class OrderedWorkers::JobSink final : public RecordSink {
 public:
  JobSink(OrderedWorkers& workers, Job& job, bool streaming)
      : workers_(workers), job_(job), streaming_(streaming) {}

  void Open(const PathOutcome& outcome) override {
    if (streaming_) return workers_.output_.Open(outcome);
    held_ += outcome.path.size() + outcome.errorLine.size();
    job_.Hold(outcome);
  }

  bool Spill(std::string& text) override {
    if (!streaming_ && !TakeTurn()) return false;
    return workers_.output_.Spill(text);
  }

  bool Close(const PathOutcome& outcome, std::string& text) override {
    if (streaming_) return workers_.output_.Close(outcome, text);
    Job::HeldRecord& record = job_.records[job_.held - 1];
    held_ += text.size();
    // Copied, not swapped: the loader's buffer keeps its size for the next
    // record, and the job's own buffer is reused from path to path.
    record.text.assign(text);
    text.clear();
    record.closed = true;
    return held_ < kLargestHeld || TakeTurn();
  }

 private:
  bool TakeTurn() {
    streaming_ = true;
    return workers_.TakeTurn(job_);
  }

  OrderedWorkers& workers_;
  Job& job_;
  std::size_t held_ = 0;
  bool streaming_;
};

OrderedWorkers::OrderedWorkers(unsigned loaders, const MakeRecord& makeRecord, RecordSink& output,
                               std::atomic<bool>& stop)
    : output_(output), stop_(stop), capacity_(kPathsPerWorker * loaders) {
  for (unsigned i = 0; i < loaders; ++i) records_.push_back(makeRecord());
  // The last record is the caller's own.
  workers_.Start(loaders - 1, [this](unsigned i) { Work(*records_[i]); }, [this] { TellToStop(); });
}

OrderedWorkers::~OrderedWorkers() { Stop(); }

void OrderedWorkers::TellToStop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_ = true;
  workReady_.notify_all();
  // A worker waiting for its job's turn wakes and sees the run stopped.
  for (const std::unique_ptr<Job>& job : window_) {
    job->hasTurn.store(true, std::memory_order_release);
    job->hasTurn.notify_all();
  }
}

void OrderedWorkers::Stop() {
  TellToStop();
  workers_.Join();
}

std::unique_ptr<OrderedWorkers::Job> OrderedWorkers::TakeJob(RunPath path) {
  std::unique_ptr<Job> job;
  if (spare_.empty()) {
    job = std::make_unique<Job>();
  } else {
    job = std::move(spare_.back());
    spare_.pop_back();
  }
  job->Reset(std::move(path));
  return job;
}

void OrderedWorkers::Add(RunPath path) {
  window_.push_back(TakeJob(std::move(path)));
  Job* const job = window_.back().get();
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(job);
  }
  workReady_.notify_one();
}

void OrderedWorkers::Work(PathRecord& record) {
  std::string text;
  for (;;) {
    Job* job = nullptr;
    {
      std::unique_lock lock(mutex_);
      workReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = queue_.front();
      queue_.pop_front();
    }
    Load(*job, record, text);
  }
}

bool OrderedWorkers::Load(Job& job, PathRecord& record, std::string& text) {
  bool outOfMemory = false;
  try {
    if (!stop_.load(std::memory_order_relaxed)) {
      // Only the caller's thread writes the output; it may from the start
      // when every path before this one is written.
      const bool streaming = job.onCaller && window_.front().get() == &job;
      JobSink sink(*this, job, streaming);
      record.Make(job.path, {text, streaming ? kStreamedSpillBytes : kLargestHeld, sink});
    }
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  text.clear();
  job.outOfMemory = outOfMemory;
  // The caller's thread may reuse the job once it sees it done; waking it
  // touches only the job, which lives as long as the workers.
  job.progress.store(kDone, std::memory_order_release);
  job.progress.notify_all();
  return !outOfMemory;
}

bool OrderedWorkers::LoadQueued() {
  Job* job = nullptr;
  {
    const std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    job = queue_.front();
    queue_.pop_front();
  }
  job->onCaller = true;
  if (!Load(*job, *records_.back(), callerText_)) throw std::bad_alloc();
  return true;
}

bool OrderedWorkers::TakeTurn(Job& job) {
  if (job.onCaller) {
    // Every job before this one was taken earlier, so its loader finishes it
    // without waiting for this thread, except for a turn that WriteOldest gives.
    while (window_.front().get() != &job) WriteOldest();
    WriteHeld(job);
    job.held = 0;
    return !stop_.load(std::memory_order_relaxed);
  }
  job.progress.store(kWantsTurn, std::memory_order_release);
  job.progress.notify_all();
  job.hasTurn.wait(false, std::memory_order_acquire);
  return !stop_.load(std::memory_order_relaxed);
}

bool OrderedWorkers::OldestReady() {
  return window_.front()->progress.load(std::memory_order_acquire) != kLoading;
}

void OrderedWorkers::WriteHeld(Job& job) {
  for (std::size_t i = 0; i < job.held; ++i) {
    Job::HeldRecord& record = job.records[i];
    output_.Open(record.outcome);
    if (record.closed) output_.Close(record.outcome, record.text);
  }
}

void OrderedWorkers::WriteOldest() {
  Job& job = *window_.front();
  job.progress.wait(kLoading, std::memory_order_acquire);
  const bool streaming = job.progress.load(std::memory_order_acquire) == kWantsTurn;
  if (job.outOfMemory) throw std::bad_alloc();
  // What the job holds; its worker waits meanwhile, or is done with it.
  WriteHeld(job);
  if (streaming) {
    // The worker writes the rest itself; the output is its until the job is done.
    job.hasTurn.store(true, std::memory_order_release);
    job.hasTurn.notify_all();
    while (job.progress.load(std::memory_order_acquire) != kDone) job.progress.wait(kWantsTurn);
    if (job.outOfMemory) throw std::bad_alloc();
  }
  spare_.push_back(std::move(window_.front()));
  window_.pop_front();
}

}  // namespace brasq::cli
