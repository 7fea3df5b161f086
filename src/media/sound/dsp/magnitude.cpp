#include "media/sound/dsp/magnitude.h"

#include <algorithm>
#include <cmath>

namespace corvelin::dsp {

namespace {

// In independent lanes, so the loop vectorises: the largest value does not depend on the order of looking.
template <class T>
T max_magnitude_of(std::span<const T> values) {
  constexpr std::size_t lanes = 32 / sizeof(T);
  T m[lanes] = {};
  std::size_t i = 0;
  for (; i + lanes <= values.size(); i += lanes)
    for (std::size_t l = 0; l < lanes; ++l) m[l] = std::max(m[l], std::fabs(values[i + l]));
  for (; i < values.size(); ++i) m[0] = std::max(m[0], std::fabs(values[i]));
  return *std::max_element(m, m + lanes);
}

}  // namespace

float max_magnitude(std::span<const float> values) { return max_magnitude_of(values); }

double max_magnitude(std::span<const double> values) { return max_magnitude_of(values); }

double sum_of_squares(std::span<const float> values) {
  // Independent partial sums, so the loop vectorises without reordering any one sum.
  constexpr std::size_t lanes = 8;
  double s[lanes] = {};
  std::size_t i = 0;
  for (; i + lanes <= values.size(); i += lanes)
    for (std::size_t l = 0; l < lanes; ++l) s[l] += static_cast<double>(values[i + l]) * values[i + l];
  for (; i < values.size(); ++i) s[0] += static_cast<double>(values[i]) * values[i];
  double total = 0;
  for (const double part : s) total += part;
  return total;
}

}  // namespace corvelin::dsp
