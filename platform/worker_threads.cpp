/*
 * Starts and joins the worker threads, and picks their default count.
 */
#include "platform/worker_threads.h"

#include <algorithm>

namespace brasq {

// hardware_concurrency gives 0 when it cannot tell; the clamp turns that into 1.
unsigned DefaultWorkerCount() { return std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers); }

void WorkerThreads::Start(unsigned count, const std::function<void(unsigned)>& work,
                          const std::function<void()>& tellToReturn) {
  threads_.reserve(count);
  try {
    for (unsigned i = 0; i < count; ++i) threads_.emplace_back(work, i);
  } catch (...) {
    // Told first, so the join does not wait forever on threads still working.
    tellToReturn();
    Join();
    throw;
  }
}

void WorkerThreads::Join() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

}  // namespace brasq
