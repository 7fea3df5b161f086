#pragma once
// The process's peak resident memory since the count was last started afresh, in megabytes: what memory goals
// compare when most of the memory is the libraries' own (encoders, decoders), which a count of C++ allocations
// does not see. Starting afresh sets the peak to what the process holds at that moment, so a run's peak
// includes what earlier runs left resident.

#include <fstream>
#include <string>

namespace bench {

inline void restart_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// One figure of /proc/self/status ("VmHWM:", "VmRSS:"), given there in kB, in megabytes.
inline double status_mb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024;
  }
  return 0;
}

inline double peak_rss_mb() { return status_mb("VmHWM:"); }

// What the process holds resident now.
inline double rss_mb() { return status_mb("VmRSS:"); }

}  // namespace bench
