/*
 * Pins the computed band widths to a fixed table and checks that they add up to 481 bins; the run
 * of twos is the minimum width at work.
 */
#include "media/deep_filter/erb_bands.h"

#include <numeric>

#include <gtest/gtest.h>

namespace corvelin::deep_filter {
namespace {

TEST(ErbBands, WidthsAreTheModelsOwnAndCoverEveryBin) {
  const std::array<std::size_t, kErbBands> expected = {2, 2, 2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  5,  5,  7,
                                                       7, 8, 10, 12, 13, 15, 18, 20, 24, 28, 31, 37, 42, 50, 56, 67};
  const auto widths = DeepFilter::erb_widths();
  EXPECT_EQ(widths, expected);
  EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), std::size_t{0}), 481u);
}

}  // namespace
}  // namespace corvelin::deep_filter
