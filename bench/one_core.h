#pragma once
// Keeps the calling thread on the core it runs on, for a measurement of one
// thread. On this kind of virtual machine a thread free to move between two
// idle cores is moved often enough to run a third slower, and whether it is
// differs from one process to the next; held on one core, either core gives
// the same time. Gives the thread back its cores when it goes.
#include <sched.h>

namespace brasq::bench {

class OneCore {
 public:
  OneCore();
  ~OneCore();
  OneCore(const OneCore&) = delete;
  OneCore& operator=(const OneCore&) = delete;

 private:
  cpu_set_t previous_{};
  bool held_ = false;
};

}  // namespace brasq::bench
