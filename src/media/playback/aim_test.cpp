/*
 * Feeds made-up presentation reports to the estimator and checks the refresh interval, the latency
 * averages and the report count it derives from them. Times are plain numbers, so no display or
 * real clock is involved. The refresh cases depend on the window of 61 reports, which holds 60
 * gaps.
 */
#include "media/playback/aim.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvelin::playback {
namespace {

// Reports presented after the gaps given (repeated in turn), each aimed 5 ms before it appeared.
void report(Aim& aim, const std::vector<double>& gaps, int count, double start = 100) {
  double presented = start;
  for (int i = 0; i < count; ++i) {
    presented += gaps[static_cast<std::size_t>(i) % gaps.size()];
    aim.presented(false, presented - 0.005, presented);
  }
}

TEST(Aim, LearnsTheRefreshAtTheSixtyFirstReport) {
  struct Case {
    const char* name;
    std::vector<double> gaps;
    int reports;
    double refresh;
  };
  // With one gap in four doubled, 45 of the 60 gaps are 6.9 ms, so the lower quartile stays there.
  // Repeating one usable gap in three leaves 20, under the 30 needed, and the starting 1/120
  // stays.
  const Case cases[] = {
      {"steady 60 Hz, one short", {0.0167}, 60, 1.0 / 120},
      {"steady 60 Hz", {0.0167}, 61, 0.0167},
      {"144 Hz with missed refreshes", {0.0069, 0.0069, 0.0069, 0.0139}, 61, 0.0069},
      {"stalled display: gaps above 50 ms", {0.06}, 61, 1.0 / 120},
      {"doubled reports: gaps below 4 ms", {0.003}, 61, 1.0 / 120},
      {"too few usable gaps", {0.0167, 0.08, 0.08}, 61, 1.0 / 120},
      {"within a millisecond: kept", {0.0088}, 61, 1.0 / 120},
      {"the next window learns again", {0.0167}, 121, 0.0167},
  };
  for (const Case& c : cases) {
    Aim aim;
    report(aim, c.gaps, c.reports);
    EXPECT_NEAR(aim.refresh(), c.refresh, 1e-9) << c.name;
  }
}

TEST(Aim, RelearnsWhenTheDisplayChanges) {
  Aim aim;
  report(aim, {0.0167}, 61);
  // Starting from the last presented time keeps the gaps continuous; after 60 more reports the
  // window holds only 11.1 ms gaps.
  report(aim, {0.0111}, 60, aim.last_presented());
  EXPECT_NEAR(aim.refresh(), 0.0111, 1e-9);
}

TEST(Aim, LatencyAveragesAndLateNewFramesAreLimited) {
  Aim aim;
  aim.presented(true, 0, 0);
  aim.presented(true, -1, -0.5);
  EXPECT_EQ(aim.count(), 0u);
  EXPECT_EQ(aim.latency(), 0);

  // An average of zero takes its first value whole.
  aim.presented(true, 10, 10.02);
  EXPECT_NEAR(aim.latency(), 0.02, 1e-12);
  EXPECT_NEAR(aim.new_frame_latency(), 0.02, 1e-12);
  aim.presented(false, 11, 11.04);
  EXPECT_NEAR(aim.latency(), 0.02 * 0.95 + 0.04 * 0.05, 1e-12);
  EXPECT_NEAR(aim.new_frame_latency(), 0.02, 1e-12);  // only new frames move it

  // One second late: limited to the estimate plus three refreshes.
  aim.presented(true, 12, 13);
  EXPECT_NEAR(aim.new_frame_latency(), 0.02 * 0.95 + (0.02 + 3.0 / 120) * 0.05, 1e-12);
  EXPECT_EQ(aim.last_presented(), 13);
  // A report that arrives out of order doesn't move the latest presented time back.
  aim.presented(false, 12.5, 12.51);
  EXPECT_EQ(aim.last_presented(), 13);
}

TEST(Aim, StopsRecordingOnceLearned) {
  Aim aim;
  aim.learning = false;
  report(aim, {0.0167}, 61);
  EXPECT_EQ(aim.count(), 0u);
  EXPECT_NEAR(aim.refresh(), 1.0 / 120, 1e-12);
}

}  // namespace
}  // namespace corvelin::playback
