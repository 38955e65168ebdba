#include "cli/ordered_workers.h"

#include <algorithm>
#include <chrono>
#include <new>

namespace brasq::cli {
namespace {

// A job holding more than this of its records waits for its turn and goes
// straight to the output.
constexpr std::size_t kLargestHeld = 1 << 20;
// The run waits for this many paths at once, when it has them in flight...
constexpr std::size_t kPathsAWake = 4;
// ...but holds a record that is ready back no longer than this.
constexpr std::chrono::milliseconds kLongestHeldBack{2};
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
    progress.store(kLoading, std::memory_order_relaxed);
    hasTurn = false;
  }

  HeldRecord& Hold(const PathOutcome& outcome) {
    if (held == records.size()) records.emplace_back();
    HeldRecord& record = records[held++];
    record.outcome.status = outcome.status;
    record.outcome.path.assign(outcome.path);
    record.outcome.errorLine.assign(outcome.errorLine);
    record.outcome.declareHash.assign(outcome.declareHash);
    record.outcome.facts = outcome.facts;
    record.text.clear();
    record.closed = false;
    return record;
  }

  RunPath path{PathText()};
  std::vector<HeldRecord> records;  // the first `held` are this path's
  std::size_t held = 0;
  bool outOfMemory = false;  // set by its worker before it is done
  // Changed under the workers' mutex; read without it only to peek.
  std::atomic<Progress> progress = kLoading;
  bool hasTurn = false;  // under the workers' mutex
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
                               std::atomic<bool>& stop)
    : output_(output), stop_(stop), capacity_(kPathsInFlightPerWorker * workers) {
  for (unsigned i = 0; i < workers; ++i) loadPaths_.push_back(makeLoadPath());
  workers_.Start(workers, [this](unsigned i) { Work(loadPaths_[i]); }, [this] { TellToStop(); });
}

OrderedWorkers::~OrderedWorkers() {
  TellToStop();
  workers_.Join();
}

void OrderedWorkers::TellToStop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    stop_ = true;
  }
  workReady_.notify_all();
  turnGiven_.notify_all();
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

void OrderedWorkers::Work(const LoadPath& loadPath) {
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
    Load(*job, loadPath, text);
  }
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
  SetProgress(job, kDone);
}

void OrderedWorkers::SetProgress(Job& job, Progress progress) {
  bool awaited = false;
  {
    const std::lock_guard lock(mutex_);
    job.progress.store(progress, std::memory_order_release);
    awaited = awaited_ == &job;
  }
  // Only the caller waits on progress, and only for the job it names: other
  // jobs finish without waking it.
  if (awaited) jobProgress_.notify_one();
}

bool OrderedWorkers::TakeTurn(Job& job) {
  SetProgress(job, kWantsTurn);
  std::unique_lock lock(mutex_);
  turnGiven_.wait(lock, [&] { return job.hasTurn || stopping_; });
  return !stop_.load(std::memory_order_relaxed);
}

OrderedWorkers::Progress OrderedWorkers::WaitWhile(Job& job, Progress progress) {
  std::unique_lock lock(mutex_);
  awaited_ = &job;
  jobProgress_.wait(lock, [&] { return job.progress.load(std::memory_order_relaxed) != progress; });
  awaited_ = nullptr;
  return job.progress.load(std::memory_order_relaxed);
}

void OrderedWorkers::WaitForOldest() {
  Job& oldest = *window_.front();
  Job& later = *window_[std::min(window_.size(), kPathsAWake) - 1];
  std::unique_lock lock(mutex_);
  const auto moved = [](const Job& job) { return job.progress.load(std::memory_order_relaxed) != kLoading; };
  awaited_ = &later;
  // A job that wants its turn waits for the oldest to be written: the run
  // must come for it, whichever job it waits on.
  jobProgress_.wait_for(lock, kLongestHeldBack, [&] { return moved(later); });
  awaited_ = &oldest;
  jobProgress_.wait(lock, [&] { return moved(oldest); });
  awaited_ = nullptr;
}

bool OrderedWorkers::OldestReady() const {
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
  const Progress progress = WaitWhile(job, kLoading);
  if (job.outOfMemory) throw std::bad_alloc();
  // What the job holds; its worker waits meanwhile, or is done with it.
  WriteHeld(job);
  if (progress == kWantsTurn) {
    // The worker writes the rest itself; the output is its until the job is done.
    {
      const std::lock_guard lock(mutex_);
      job.hasTurn = true;
    }
    turnGiven_.notify_all();
    WaitWhile(job, kWantsTurn);
    if (job.outOfMemory) throw std::bad_alloc();
  }
  spare_.push_back(std::move(window_.front()));
  window_.pop_front();
}

}  // namespace brasq::cli
