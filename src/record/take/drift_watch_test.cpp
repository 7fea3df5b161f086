/*
 * Feeds the watch simulated clocks with a known drift and checks when it reports, how often and
 * with what value. Each case gets a fresh watch, because one report silences it for good.
 */
#include "record/take/drift_watch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace corvelin::record {
namespace {

TEST(DriftWatch, TellsOnceWhenACaptureClockDriftsPastTheLimit) {
  struct Case {
    const char* name;
    DriftWatch::Kind kind;
    double rate;  // spans: how much faster the source's clock runs; latencies: how fast the latency grows
    std::optional<double> ppm;
    double reported_at = 0;  // seconds of arrivals
  };
  const std::vector<Case> cases = {
      {"a source clock running fast, judged once 30 s have passed", DriftWatch::Kind::spans, 0.001, 1'000, 30.0},
      {"running slow", DriftWatch::Kind::spans, -0.001, -1'000, 30.0},
      {"within the limit", DriftWatch::Kind::spans, 0.0004, std::nullopt},
      {"latency growing: the first window from 30 s against the first 5 s", DriftWatch::Kind::latencies, 0.001, -1'000,
       35.0},
      {"latency shrinking", DriftWatch::Kind::latencies, -0.001, 1'000, 35.0},
      {"a steady latency", DriftWatch::Kind::latencies, 0.0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DriftWatch watch(c.kind);
    std::vector<std::pair<double, double>> reports;  // arrival seconds, ppm
    // Arrivals come every 0.1 s for 60 s, well past the expected report, so a second one would be
    // caught.
    for (int k = 0; k <= 600; ++k) {
      const std::int64_t arrival = k * (Time::per_second / 10);
      const double a = static_cast<double>(arrival);
      // A latency starts at 10 ms and changes by the rate: at 0.001 it reaches 40 ms after 30 s.
      // At -0.001 it turns negative after 10 s, which is harmless as only differences between lows
      // count.
      const double source =
          c.kind == DriftWatch::Kind::spans ? a * (1 + c.rate) : a - (0.010 * Time::per_second + c.rate * a);
      if (auto ppm = watch.see(Time{static_cast<std::int64_t>(std::llround(source))}, Time{arrival}))
        reports.emplace_back(k / 10.0, *ppm);
    }
    if (!c.ppm) {
      EXPECT_TRUE(reports.empty());
      continue;
    }
    ASSERT_EQ(reports.size(), 1u);
    // Latency cases report at 35 s because the window opened at 30 s must first span 5 s.
    EXPECT_DOUBLE_EQ(reports[0].first, c.reported_at);
    EXPECT_NEAR(reports[0].second, *c.ppm, 1.0);
  }
}

}  // namespace
}  // namespace corvelin::record
