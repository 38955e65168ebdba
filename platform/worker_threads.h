#pragma once
// Threads that each run one function until it returns, joined before they go.
// Their owner tells them to return (a flag under its lock, then a notice) and
// then joins them; so does a start that fails halfway.
#include <functional>
#include <thread>
#include <vector>

namespace brasq {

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
