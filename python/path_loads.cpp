#include "python/path_loads.h"

namespace brasq::python {

PathLoads::PathLoads(unsigned workers) {
  workers_.Start(workers, [this](unsigned) { Work(); }, [this] { TellToStop(); });
}

PathLoads::~PathLoads() { Stop(); }

void PathLoads::TellToStop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workReady_.notify_all();
}

void PathLoads::Stop() {
  TellToStop();
  workers_.Join();
}

void PathLoads::Add(PathText path) {
  window_.push_back(std::make_unique<Job>(Job{std::move(path), std::nullopt, nullptr}));
  if (workers_.Empty()) return;
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(window_.back().get());
  }
  workReady_.notify_one();
}

void PathLoads::Work() {
  Loader loader;
  for (;;) {
    Job* job = nullptr;
    {
      std::unique_lock lock(mutex_);
      workReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = queue_.front();
      queue_.pop_front();
    }
    std::optional<KeptResult> result;
    std::exception_ptr error;
    try {
      result.emplace(loader.Load(job->path));
    } catch (...) {
      error = std::current_exception();
    }
    {
      const std::lock_guard lock(mutex_);
      job->result = std::move(result);
      job->error = error;
    }
    jobDone_.notify_all();
  }
}

bool PathLoads::OldestDone() {
  if (window_.empty() || workers_.Empty()) return false;
  const std::lock_guard lock(mutex_);
  const Job& job = *window_.front();
  return job.result || job.error;
}

PathLoaded PathLoads::TakeOldest() {
  const std::unique_ptr<Job> job = std::move(window_.front());
  window_.pop_front();
  if (workers_.Empty()) {
    KeptResult result(ownLoader_.Load(job->path));
    return {std::move(job->path), std::move(result)};
  }
  std::unique_lock lock(mutex_);
  jobDone_.wait(lock, [&] { return job->result || job->error; });
  if (job->error) std::rethrow_exception(job->error);
  return {std::move(job->path), std::move(*job->result)};
}

}  // namespace brasq::python
