#include "cli/ordered_workers.h"

#include <new>

namespace brasq::cli {
namespace {

// A job holding more than this of its records waits for its turn and goes
// straight to the output.
constexpr std::size_t kLargestHeld = 1 << 20;
// Finished records wait for the oldest path within this many paths per worker.
constexpr std::size_t kPathsPerWorker = 4;

}  // namespace

struct OrderedWorkers::Job {
  explicit Job(RunPath p) : path(std::move(p)) {}

  // A record held until the job's turn: whole, or opened and still growing in
  // its worker (then its text is not here).
  struct HeldRecord {
    PathOutcome outcome;
    std::string text;
    bool closed = false;
  };

  RunPath path;
  std::vector<HeldRecord> records;  // only while the job has no turn
  bool onCaller = false;            // loaded on the caller's thread
  // Under the mutex:
  bool done = false;
  bool wantsTurn = false;
  bool hasTurn = false;
  bool outOfMemory = false;
};

// A job's records as its worker makes them: held in the job, until they grow
// too large; then, once the job's turn has come, written to the output.
class OrderedWorkers::JobSink final : public RecordSink {
 public:
  JobSink(OrderedWorkers& workers, Job& job) : workers_(workers), job_(job) {}

  void Open(const PathOutcome& outcome) override {
    if (streaming_) return workers_.output_.Open(outcome);
    job_.records.push_back({outcome, {}, false});
    held_ += outcome.path.size() + outcome.errorLine.size();
  }

  bool Spill(std::string& text) override {
    if (!streaming_ && !TakeTurn()) return false;
    return workers_.output_.Spill(text);
  }

  bool Close(const PathOutcome& outcome, std::string& text) override {
    if (streaming_) return workers_.output_.Close(outcome, text);
    Job::HeldRecord& record = job_.records.back();
    held_ += text.size();
    // Copied, not swapped: the worker's buffer keeps its size for the next
    // record, instead of growing again from nothing.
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
  turnGiven_.notify_all();
}

void OrderedWorkers::Stop() {
  TellToStop();
  workers_.Join();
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
      JobSink sink(*this, job);
      record.Make(job.path, {text, kLargestHeld, sink});
    }
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  text.clear();
  {
    const std::lock_guard lock(mutex_);
    job.done = true;
    job.outOfMemory = outOfMemory;
  }
  jobChanged_.notify_all();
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
    for (Job::HeldRecord& record : job.records) {
      output_.Open(record.outcome);
      if (record.closed) output_.Close(record.outcome, record.text);
    }
    job.records.clear();
    return !stop_.load(std::memory_order_relaxed);
  }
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

void OrderedWorkers::WriteOldest() {
  Job& job = *window_.front();
  bool streaming = false;
  {
    std::unique_lock lock(mutex_);
    jobChanged_.wait(lock, [&] { return job.done || job.wantsTurn; });
    if (job.outOfMemory) throw std::bad_alloc();
    streaming = !job.done;
  }
  // What the job holds; its worker waits meanwhile, or is done with it.
  for (Job::HeldRecord& record : job.records) {
    output_.Open(record.outcome);
    if (record.closed) output_.Close(record.outcome, record.text);
  }
  if (streaming) {
    // The worker writes the rest itself; the output is its until the job is done.
    std::unique_lock lock(mutex_);
    job.hasTurn = true;
    turnGiven_.notify_all();
    jobChanged_.wait(lock, [&] { return job.done; });
    if (job.outOfMemory) throw std::bad_alloc();
  }
  window_.pop_front();
}

}  // namespace brasq::cli
