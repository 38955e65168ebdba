#include "python/path_loads.h"

#include "record/declare_hash.h"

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
  queue_.clear();
  window_.clear();
}

void PathLoads::Add(PathText path) {
  window_.push_back(std::make_unique<Job>(Job{std::move(path), std::nullopt, std::nullopt, nullptr}));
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
    std::optional<OwnedResult> result;
    std::optional<std::string> hash;
    std::exception_ptr error;
    try {
      result.emplace(loader.Load(job->path));
      // A hostile table takes seconds to hash: here, beside the other loads,
      // rather than on the caller's thread, and given up when the loads stop.
      hash = record::DeclareHash(result->Declares(), &stopping_).value_or(std::string());
    } catch (...) {
      error = std::current_exception();
    }
    {
      const std::lock_guard lock(mutex_);
      job->result = std::move(result);
      job->hash = std::move(hash);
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
    const std::unique_ptr<Job> job = std::move(window_.front());
    window_.pop_front();
    OwnedResult result(ownLoader_.Load(job->path));
    return PathLoaded{std::move(job->path), std::move(result), std::nullopt};
  }
  {
    std::unique_lock lock(mutex_);
    const Job& oldest = *window_.front();
    if (!jobDone_.wait_for(lock, most, [&] { return oldest.Done(); })) return std::nullopt;
  }
  // Its worker is done with it.
  const std::unique_ptr<Job> job = std::move(window_.front());
  window_.pop_front();
  if (job->error) std::rethrow_exception(job->error);
  return PathLoaded{std::move(job->path), std::move(*job->result), std::move(job->hash)};
}

}  // namespace brasq::python
