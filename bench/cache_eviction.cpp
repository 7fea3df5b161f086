/*
 * Displaces cached data by incrementing one byte in every 64 of a 128 MiB buffer kept between
 * calls.
 */
#include "cache_eviction.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace corvelin::bench {

void evict_caches() {
  static std::vector<unsigned char> buffer(std::size_t{128} << 20);
  for (std::size_t i = 0; i < buffer.size(); i += 64) ++buffer[i];
  benchmark::DoNotOptimize(buffer.data());
}

}  // namespace corvelin::bench
