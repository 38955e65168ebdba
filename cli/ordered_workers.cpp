#include "cli/ordered_workers.h"

#include <chrono>
#include <new>

namespace brasq::cli {
namespace {

// A job holding more than this of its records waits for its turn and goes
// straight to the output.
constexpr std::size_t kLargestHeld = 1 << 20;
// Paths queued for each worker. The caller's thread fills the queue again
// once half of it is taken, so it wakes once for many paths.
constexpr std::size_t kPathsQueuedPerWorker = 64;
// How long written records may wait in the output before the caller's thread
// hands them to the reader, when nothing else has.
constexpr std::chrono::milliseconds kLongestUnflushed{20};
// A job kept for the next path keeps its buffers up to this size.
constexpr std::size_t kKeptJobBytes = 64 * 1024;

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
    for (const HeldRecord& record : records) {
      kept += record.text.capacity() + record.outcome.path.capacity() + record.outcome.facts.Capacity();
    }
    if (kept > kKeptJobBytes) records = {};
    held = 0;
    outOfMemory = false;
    progress = Progress::kLoading;
    hasTurn = false;
  }

  HeldRecord& Hold(const PathOutcome& outcome) {
    if (held == records.size()) records.emplace_back();
    HeldRecord& record = records[held++];
    record.outcome.status = outcome.status;
    record.outcome.path.assign(outcome.path);
    record.outcome.errorLine.assign(outcome.errorLine);
    record.outcome.key.assign(outcome.key);
    record.outcome.declareSet.assign(outcome.declareSet);
    record.outcome.facts = outcome.facts;
    record.text.clear();
    record.closed = false;
    return record;
  }

  RunPath path{PathText()};
  std::vector<HeldRecord> records;  // the first `held` are this path's
  std::size_t held = 0;
  bool outOfMemory = false;  // set by its worker before it is done
  Progress progress = Progress::kLoading;  // under the workers' mutex
  bool hasTurn = false;                    // under the workers' mutex
};

// A job's records as its worker makes them: held in the job, until they grow
// too large; then, once the job's turn has come, written to the output.
class OrderedWorkers::JobSink final : public RecordSink {
 public:
  JobSink(OrderedWorkers& workers, Job& job) : workers_(workers), job_(job) {}

  void Open(const PathOutcome& outcome) override {
    if (streaming_) return workers_.output_.Open(outcome);
    held_ += outcome.path.size() + outcome.errorLine.size() + outcome.facts.Bytes();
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
    // Copied, not swapped: the worker's buffer keeps its size for the next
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
  bool streaming_ = false;
};

OrderedWorkers::OrderedWorkers(unsigned workers, const MakeLoadPath& makeLoadPath, RecordSink& output,
                               FlushOutput flushOutput, std::atomic<bool>& stop)
    : output_(output), flushOutput_(std::move(flushOutput)), stop_(stop),
      mostInFlight_(kPathsInFlightPerWorker * workers), mostQueued_(kPathsQueuedPerWorker * workers) {
  // Every job is in flight or spare, so putting one back never allocates.
  spare_.reserve(mostInFlight_);
  for (unsigned i = 0; i < workers; ++i) loadPaths_.push_back(makeLoadPath());
  workers_.Start(workers, [this](unsigned i) { Work(loadPaths_[i]); }, [this] { TellToStop(); });
}

OrderedWorkers::~OrderedWorkers() {
  TellToStop();
  workers_.Join();
}

void OrderedWorkers::TellToStop() {
  const std::lock_guard lock(mutex_);
  StopLocked();
}

void OrderedWorkers::StopLocked() {
  stopping_ = true;
  stop_ = true;
  workReady_.notify_all();
  turnGiven_.notify_all();
  callerWakes_.notify_all();
}

void OrderedWorkers::Add(RunPath path) {
  std::unique_lock lock(mutex_);
  // A full queue waits until half of it is taken.
  const bool full = queued_.size() >= mostQueued_;
  WaitAsCaller(lock, [&] { return !full || queued_.size() <= mostQueued_ / 2; });
  if (stopping_) return;
  queued_.push_back(std::move(path));
  const bool wake = idleWorkers_ > 0;
  lock.unlock();
  if (wake) workReady_.notify_one();
}

void OrderedWorkers::Finish() {
  std::unique_lock lock(mutex_);
  WaitAsCaller(lock, [this] { return queued_.empty() && inFlight_.empty() && !outputHeld_; });
}

template <typename Ready>
void OrderedWorkers::WaitAsCaller(std::unique_lock<std::mutex>& lock, Ready ready) {
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (unflushed_ && now >= unflushedSince_ + kLongestUnflushed) FlushIfIdle(lock);
    if (stopping_ || ready()) break;
    callerWaits_ = true;
    callerWakes_.wait_until(lock, (unflushed_ ? unflushedSince_ : now) + kLongestUnflushed);
    callerWaits_ = false;
  }
  if (outOfMemory_) throw std::bad_alloc();
}

void OrderedWorkers::FlushIfIdle(std::unique_lock<std::mutex>& lock) {
  if (outputHeld_) {
    // A worker writes: the output is looked at again a moment later.
    unflushedSince_ = std::chrono::steady_clock::now();
    return;
  }
  outputHeld_ = true;
  unflushed_ = false;
  lock.unlock();
  flushOutput_();
  lock.lock();
  // Jobs done meanwhile were left to the output's holder.
  WriteReady(lock);
}

void OrderedWorkers::Work(const LoadPath& loadPath) {
  std::string text;
  std::unique_lock lock(mutex_);
  while (Job* job = NextJob(lock)) {
    lock.unlock();
    Load(*job, loadPath, text);
    lock.lock();
    Done(*job, lock);
  }
}

OrderedWorkers::Job* OrderedWorkers::NextJob(std::unique_lock<std::mutex>& lock) {
  ++idleWorkers_;
  workReady_.wait(lock, [this] { return stopping_ || (!queued_.empty() && inFlight_.size() < mostInFlight_); });
  --idleWorkers_;
  if (stopping_) return nullptr;
  try {
    std::unique_ptr<Job> job;
    if (spare_.empty()) {
      job = std::make_unique<Job>();
    } else {
      job = std::move(spare_.back());
      spare_.pop_back();
    }
    job->Reset(std::move(queued_.front()));
    queued_.pop_front();
    inFlight_.push_back(std::move(job));
  } catch (const std::bad_alloc&) {
    outOfMemory_ = true;
    StopLocked();
    return nullptr;
  }
  if (callerWaits_ && queued_.size() <= mostQueued_ / 2) callerWakes_.notify_one();
  return inFlight_.back().get();
}

void OrderedWorkers::Load(Job& job, const LoadPath& loadPath, std::string& text) {
  try {
    if (!stop_.load(std::memory_order_relaxed)) {
      JobSink sink(*this, job);
      loadPath(job.path, {text, kLargestHeld, sink});
    }
  } catch (const std::bad_alloc&) {
    job.outOfMemory = true;
  }
  text.clear();
}

void OrderedWorkers::Done(Job& job, std::unique_lock<std::mutex>& lock) {
  job.progress = Progress::kDone;
  if (job.hasTurn) {
    // This worker has held the output since its turn came: the job is written.
    outOfMemory_ = outOfMemory_ || job.outOfMemory;
    Retire();
    WriteReady(lock);
  } else if (!outputHeld_ && inFlight_.front().get() == &job) {
    outputHeld_ = true;
    WriteReady(lock);
  }
}

bool OrderedWorkers::TakeTurn(Job& job) {
  std::unique_lock lock(mutex_);
  job.progress = Progress::kWantsTurn;
  if (!outputHeld_ && inFlight_.front().get() == &job) {
    outputHeld_ = true;
    WriteReady(lock);
  }
  turnGiven_.wait(lock, [&] { return job.hasTurn || stopping_; });
  return !stop_.load(std::memory_order_relaxed);
}

void OrderedWorkers::WriteReady(std::unique_lock<std::mutex>& lock) {
  while (!stop_.load(std::memory_order_relaxed) && !inFlight_.empty()) {
    Job& job = *inFlight_.front();
    if (job.progress == Progress::kLoading) break;
    // Its worker is done with the job, or waits for its turn and holds still.
    lock.unlock();
    const bool written = !job.outOfMemory && WriteHeld(job);
    lock.lock();
    if (!unflushed_) {
      unflushed_ = true;
      unflushedSince_ = std::chrono::steady_clock::now();
    }
    if (!written) {
      outOfMemory_ = true;
      break;
    }
    if (job.progress == Progress::kWantsTurn && !stop_.load(std::memory_order_relaxed)) {
      // The worker writes the rest itself; the output is its until the job is done.
      job.hasTurn = true;
      turnGiven_.notify_all();
      return;
    }
    Retire();
  }
  // A stop the output asked for, or a failure, reaches everyone from here.
  if (outOfMemory_ || stop_.load(std::memory_order_relaxed)) StopLocked();
  outputHeld_ = false;
  if (callerWaits_ && inFlight_.empty() && queued_.empty()) callerWakes_.notify_one();
}

bool OrderedWorkers::WriteHeld(Job& job) {
  try {
    for (std::size_t i = 0; i < job.held; ++i) {
      Job::HeldRecord& record = job.records[i];
      output_.Open(record.outcome);
      if (record.closed) output_.Close(record.outcome, record.text);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void OrderedWorkers::Retire() {
  spare_.push_back(std::move(inFlight_.front()));
  inFlight_.pop_front();
  // A worker may wait for room in flight.
  if (idleWorkers_ > 0 && !queued_.empty()) workReady_.notify_one();
}

}  // namespace brasq::cli
