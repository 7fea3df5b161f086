#pragma once
// The median the benchmarks report of their own timings: the upper middle of an even count, 0 of none.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace corvelin::bench {

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace corvelin::bench
