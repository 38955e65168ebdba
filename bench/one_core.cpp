/*
 * Pins the thread to the core it is on at construction, and restores its earlier cores at
 * destruction only when pinning succeeded.
 */
#include "bench/one_core.h"

namespace brasq::bench {

OneCore::OneCore() {
  const int core = ::sched_getcpu();
  if (core < 0 || ::sched_getaffinity(0, sizeof previous_, &previous_) != 0) return;
  cpu_set_t only{};
  CPU_SET(core, &only);
  held_ = ::sched_setaffinity(0, sizeof only, &only) == 0;
}

OneCore::~OneCore() {
  if (held_) ::sched_setaffinity(0, sizeof previous_, &previous_);
}

}  // namespace brasq::bench
