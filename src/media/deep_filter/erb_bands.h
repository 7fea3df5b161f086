#pragma once
// The model's 32 equivalent-rectangular-bandwidth bands over the 481 bins of a 960-point spectrum at 48 kHz:
// how many bins each band spans, low to high. The model was trained on exactly these widths, so they are
// computed the way its training computed them, in 32-bit float.

#include <array>
#include <cstddef>

#include "media/deep_filter/deep_filter_model.h"

namespace corvelin::deep_filter {

struct DeepFilter {
  // Counts of bins, summing to 481.
  static std::array<std::size_t, kErbBands> erb_widths();
};

}  // namespace corvelin::deep_filter
