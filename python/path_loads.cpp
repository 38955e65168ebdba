#include "python/path_loads.h"

#include "archives/content_loader.h"
#include "record/declare_hash.h"

namespace brasq::python {

PathLoads::PathLoads(unsigned workers, LoadOptions options) : options_(std::move(options)) {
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

std::vector<MemberResult> PathLoads::Load(Loader& loader, const PathText& path) const {
  loader.TakeDigests(options_.digests);
  if (!options_.archives) {
    std::vector<MemberResult> results;
    OwnedResult result(loader.Load(path));
    results.push_back({{}, {}, std::move(result), std::nullopt, {}, TakenDigests::Of(loader, options_.digests)});
    return results;
  }
  MemberResults members(options_.digests, &stopping_);
  archives::LoadContent(loader, path, *options_.archives, members);
  return std::move(members.Results());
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
    std::optional<std::vector<MemberResult>> results;
    std::exception_ptr error;
    try {
      results = Load(loader, job->path);
      // A hostile table takes seconds to hash: here, beside the other loads,
      // rather than on the caller's thread, and given up when the loads stop.
      for (MemberResult& member : *results) {
        member.hash = record::DeclareHash(member.result.Declares(), &stopping_).value_or(std::string());
      }
    } catch (...) {
      error = std::current_exception();
    }
    {
      const std::lock_guard lock(mutex_);
      job->results = std::move(results);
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
    std::vector<MemberResult> results = Load(ownLoader_, job->path);
    return PathLoaded{std::move(job->path), std::move(results)};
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
  return PathLoaded{std::move(job->path), std::move(*job->results)};
}

}  // namespace brasq::python
