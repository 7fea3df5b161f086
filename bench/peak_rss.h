#pragma once
// The process's peak resident memory since the count was last started afresh, in megabytes: what memory goals
// compare when most of the memory is the libraries' own (encoders, decoders), which a count of C++ allocations
// does not see. Starting afresh sets the peak to what the process holds at that moment, so a run's peak
// includes what earlier runs left resident.

#include <fstream>
#include <string_view>

#include "core/files/proc_files.h"

namespace bench {

inline void restart_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// One figure of /proc/self/status ("VmHWM:", "VmRSS:") in kibibytes, as it is given there.
inline long status_kib(std::string_view key) {
  return static_cast<long>(corvelin::proc_files::kilobytes_in("/proc/self/status", key).value_or(0) / 1024);
}

inline double peak_rss_mb() { return static_cast<double>(status_kib("VmHWM:")) / 1024; }

// What the process holds resident now.
inline double rss_mb() { return static_cast<double>(status_kib("VmRSS:")) / 1024; }
inline long rss_kib() { return status_kib("VmRSS:"); }

}  // namespace bench
