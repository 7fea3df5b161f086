#pragma once
// The 99th percentile the benchmarks report of their own timings: the value 99% of the way up the sorted list,
// 0 of none.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace corvelin::bench {

inline double p99(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

}  // namespace corvelin::bench
