#pragma once
// For tests: limits set in a death-test child.
//
// A cap on the address space, so that a reader which would take memory in proportion to a huge file dies
// there instead of passing slowly: what the process maps now plus `extra` bytes. The address sanitizer reserves
// far more than any such cap: under it the cap is not set and `address_space_capped` is false, and a test checks
// only what the reader answers.
//
// A cap on the size of the files the process writes: a write past it ends the process with SIGXFSZ, at a fixed
// point of a copy, as a kill would.

#include <sys/resource.h>

#include <cstddef>
#include <cstdint>

#include "core/files/proc_files.h"

namespace corvelin {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool address_space_capped = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool address_space_capped = false;
#else
inline constexpr bool address_space_capped = true;
#endif
#else
inline constexpr bool address_space_capped = true;
#endif

inline void cap_address_space(std::size_t extra) {
  if (!address_space_capped) return;
  const std::uint64_t mapped = proc_files::kilobytes_in("/proc/self/status", "VmSize:").value_or(0);
  rlimit limit{};
  limit.rlim_cur = mapped + extra;
  limit.rlim_max = RLIM_INFINITY;
  ::setrlimit(RLIMIT_AS, &limit);
}

inline void cap_file_size(std::size_t bytes) {
  rlimit limit{};
  limit.rlim_cur = bytes;
  limit.rlim_max = RLIM_INFINITY;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace corvelin
