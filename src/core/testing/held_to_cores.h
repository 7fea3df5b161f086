#pragma once
// For tests: work run as a program held to a few processors (taskset, a container's CPU set) runs, on a thread of
// its own whose mask is the first few of the caller's, so that the caller's own mask stays as it was.

#include <sched.h>

#include <thread>

namespace corvelin::testing_support {

// Runs `work()` on a thread held to the first `count` processors of the calling thread's mask (every one of them
// when it has fewer); false, without running it, when the mask can't be read or set.
template <class Work>
bool held_to_cores(int count, Work&& work) {
  cpu_set_t all;
  if (::sched_getaffinity(0, sizeof(all), &all) != 0) return false;
  cpu_set_t some;
  CPU_ZERO(&some);
  for (int cpu = 0, held = 0; cpu < CPU_SETSIZE && held < count; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &some);
      ++held;
    }
  }
  bool set = false;
  std::thread([&] {
    set = ::sched_setaffinity(0, sizeof(some), &some) == 0;
    if (set) work();
  }).join();
  return set;
}

}  // namespace corvelin::testing_support
