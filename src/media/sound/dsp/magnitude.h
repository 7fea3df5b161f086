#pragma once
// Peaks and energies of sample buffers. Values that are not numbers compare false with everything, so they never
// win a peak: a broken sample cannot turn a peak into not-a-number.

#include <span>

namespace corvelin::dsp {

// The larger of the two, or a when b is not a number.
inline double larger(double a, double b) { return b > a ? b : a; }

// The largest magnitude among the values; 0 when there are none.
float max_magnitude(std::span<const float> values);
double max_magnitude(std::span<const double> values);

// The sum of the squares of the values, in double; 0 when there are none.
double sum_of_squares(std::span<const float> values);

}  // namespace corvelin::dsp
