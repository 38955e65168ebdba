#pragma once
// Threads that each run one function until it returns, joined before they go.
// Their owner tells them to return (a flag under its lock, then a notice) and
// then joins them; so does a start that fails halfway.
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace brasq {

// The most worker threads a run takes, in every front end.
inline constexpr unsigned kMostWorkers = 256;
// Paths in flight for each worker: loaded or being loaded, their results held
// until those before them are handed on. Enough to keep a worker busy while
// one slow path holds up the order, few enough to bound memory.
inline constexpr std::size_t kPathsInFlightPerWorker = 4;
// One worker a processor, when none is asked for.
unsigned DefaultWorkerCount();

class WorkerThreads {
 public:
  WorkerThreads() = default;
  ~WorkerThreads() { Join(); }
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Starts `count` threads, the i-th running `work(i)`. Should one fail to
  // start, `tellToReturn` is called, the threads started are joined and the
  // failure is thrown on.
  void Start(unsigned count, const std::function<void(unsigned)>& work, const std::function<void()>& tellToReturn);
  // Waits for every thread; call once they have been told to return.
  void Join();
  bool Empty() const { return threads_.empty(); }

 private:
  std::vector<std::thread> threads_;
};

}  // namespace brasq
