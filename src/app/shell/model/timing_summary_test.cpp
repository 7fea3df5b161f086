/*
 * Compares whole summary lines, so the sample picked for each percentile, the count and the two
 * decimals are checked together. Lists are given unsorted where order matters, to show that the
 * function sorts its own copy.
 */
#include "app/shell/model/timing_summary.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace corvelin::app {
namespace {

TEST(PaintSummary, PercentilesOfTheSortedSamples) {
  EXPECT_EQ(paint_summary("checks", {}), std::nullopt);
  const std::vector<float> one = {4.5f};
  EXPECT_EQ(paint_summary("checks", one), "1 checks, p50 4.50 / p95 4.50 / p99 4.50 ms");
  const std::vector<float> three = {9, 1, 5};
  // Index round(2 × 0.95) = 2 for p95 and p99; round(1) for p50.
  EXPECT_EQ(paint_summary("builds", three), "3 builds, p50 5.00 / p95 9.00 / p99 9.00 ms");
  std::vector<float> ten;
  for (int i = 10; i >= 1; --i) ten.push_back(static_cast<float>(i));
  // round(4.5) = 5 (halves away from zero), round(8.55) = 9, round(8.91) = 9.
  EXPECT_EQ(paint_summary("frames", ten), "10 frames, p50 6.00 / p95 10.00 / p99 10.00 ms");
  // Once sorted, the value at index i is i + 0.25, so each printed figure reveals the index it
  // came from.
  std::vector<float> twenty_one;
  for (int i = 20; i >= 0; --i) twenty_one.push_back(static_cast<float>(i) + 0.25f);
  // p95 at index 19, p99 at index 20.
  EXPECT_EQ(paint_summary("frames", twenty_one), "21 frames, p50 10.25 / p95 19.25 / p99 20.25 ms");
}

TEST(PaintSummary, NotANumberSortsLastAndNeverCrashes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A quiet NaN sorts after 2, so index round(2 × 0.5) = 1 still gives a number.
  const std::vector<float> samples = {nan, 1, 2};
  EXPECT_EQ(paint_summary("x", samples), "3 x, p50 2.00 / p95 nan / p99 nan ms");
}

}  // namespace
}  // namespace corvelin::app
