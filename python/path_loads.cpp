/*
 * Keeps every added path as a Job in window_, in input order, and hands workers raw pointers to
 * those jobs through queue_. Each worker scans with its own Scanner and writes the records or the
 * exception back under mutex_. The caller takes results only from the front of window_, so they
 * come out in input order however the workers finish. With no workers, jobs are never queued and
 * TakeOldest scans each one on the caller's thread with ownScanner_.
 */
#include "python/path_loads.h"

namespace brasq::python {

namespace {

// Only the workers' copy of the options asks for the declare hash; ownScanner_ keeps the options
// as given.
scan::ScanOptions WithDeclareHash(scan::ScanOptions options) {
  options.declareHash = true;
  return options;
}

}  // namespace

PathLoads::PathLoads(unsigned workers, const scan::ScanOptions& options)
    : workerOptions_(WithDeclareHash(options)), ownScanner_(options) {
  workers_.Start(workers, [this](unsigned) { Work(); }, [this] { TellToStop(); });
}

PathLoads::~PathLoads() { Stop(); }

void PathLoads::TellToStop() {
  {
    const std::lock_guard lock(mutex_);
    // Setting the flag under the mutex means a worker between testing its wait predicate and
    // sleeping cannot miss the notify that follows.
    stopping_ = true;
  }
  workReady_.notify_all();
}

void PathLoads::Stop() {
  TellToStop();
  workers_.Join();
  // Cleared only after Join, once no worker still holds a pointer into a job in window_.
  queue_.clear();
  window_.clear();
}

std::vector<scan::OwnedRecord> PathLoads::Load(scan::Scanner& scanner, const scan::WalkedEntry& entry) {
  scan::KeptRecords kept;
  scan::Input input{entry.path, PathView(entry.path)};
  if (entry.folderError) {
    input.source = scan::FolderUnreadable(entry.folderError);
  } else if (entry.folder) {
    input.source = scan::FileInFolder{entry.folder.get(), entry.name};
  }
  scanner.Scan(input, kept);
  return std::move(kept.records);
}

void PathLoads::Add(scan::WalkedEntry entry) {
  window_.push_back(std::make_unique<Job>(Job{std::move(entry), std::nullopt, nullptr}));
  // Without workers the job stays only in window_, for TakeOldest to load then.
  if (workers_.Empty()) return;
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(window_.back().get());
  }
  workReady_.notify_one();
}

void PathLoads::Work() {
  // A hostile table takes seconds to hash: here, beside the other loads,
  // rather than on the caller's thread, and given up when the loads stop.
  scan::Scanner scanner(workerOptions_, &stopping_);
  for (;;) {
    Job* job = nullptr;
    {
      std::unique_lock lock(mutex_);
      workReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping abandons the jobs still queued rather than scanning them.
      if (stopping_) return;
      job = queue_.front();
      queue_.pop_front();
    }
    std::optional<std::vector<scan::OwnedRecord>> records;
    std::exception_ptr error;
    try {
      records = Load(scanner, job->entry);
    } catch (...) {
      error = std::current_exception();
    }
    {
      const std::lock_guard lock(mutex_);
      // The caller reads Done under the same mutex, so these two fields are written under it as
      // well.
      job->records = std::move(records);
      job->error = error;
    }
    jobDone_.notify_all();
  }
}

bool PathLoads::OldestDone() {
  if (window_.empty() || workers_.Empty()) return false;
  const std::lock_guard lock(mutex_);
  return window_.front()->Done();
}

std::optional<PathLoaded> PathLoads::TakeOldest(std::chrono::milliseconds most) {
  if (workers_.Empty()) {
    // Without workers the oldest job is taken out first and then loaded, so an exception from Load
    // has already removed it from window_.
    const std::unique_ptr<Job> job = std::move(window_.front());
    window_.pop_front();
    std::vector<scan::OwnedRecord> records = Load(ownScanner_, job->entry);
    return PathLoaded{std::move(job->entry.path), std::move(records)};
  }
  {
    std::unique_lock lock(mutex_);
    const Job& oldest = *window_.front();
    // The wait releases the mutex so that workers keep finishing jobs; on a timeout the job stays
    // at the front for a later call.
    if (!jobDone_.wait_for(lock, most, [&] { return oldest.Done(); })) return std::nullopt;
  }
  // Its worker is done with it.
  const std::unique_ptr<Job> job = std::move(window_.front());
  window_.pop_front();
  // The worker's exception surfaces on the caller's thread, after the job has left the window.
  if (job->error) std::rethrow_exception(job->error);
  return PathLoaded{std::move(job->entry.path), std::move(*job->records)};
}

}  // namespace brasq::python
