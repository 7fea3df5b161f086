#pragma once
// The CPU time (user and system) spent so far by this process (RUSAGE_SELF: all its threads) or by its children
// that have been waited for (RUSAGE_CHILDREN), in seconds: what the benchmarks that race ffmpeg compare.

#include <sys/resource.h>

namespace bench {

inline double cpu_seconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The process's CPU time and its waited-for children's together: what a run costs the machine when part of its
// work (an export's sound encoders) runs in child processes.
inline double cpu_seconds_with_children() { return cpu_seconds(RUSAGE_SELF) + cpu_seconds(RUSAGE_CHILDREN); }

}  // namespace bench
