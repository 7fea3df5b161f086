#pragma once
// For the benchmarks' bare libcurl yardsticks: a range of an open file given to libcurl's read callback through
// pread, and a write callback that drops what comes back.

#include <curl/curl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace corvelin::bench {

struct PreadSource {
  int fd;
  std::uint64_t offset, remaining;
};

// CURLOPT_READFUNCTION with a PreadSource as its data.
inline std::size_t from_file(char* buffer, std::size_t size, std::size_t count, void* self) {
  auto& source = *static_cast<PreadSource*>(self);
  const std::size_t want = std::min<std::uint64_t>(size * count, source.remaining);
  const ssize_t n = ::pread(source.fd, buffer, want, static_cast<off_t>(source.offset));
  if (n < 0) return CURL_READFUNC_ABORT;
  source.offset += static_cast<std::uint64_t>(n);
  source.remaining -= static_cast<std::uint64_t>(n);
  return static_cast<std::size_t>(n);
}

// CURLOPT_WRITEFUNCTION that keeps nothing.
inline std::size_t discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

}  // namespace corvelin::bench
