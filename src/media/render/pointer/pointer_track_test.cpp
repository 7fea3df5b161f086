#include "media/render/pointer/pointer_track.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

using Kind = PointerEventKind;

PointerSample at(double time, double x, double y, Kind kind = Kind::move, bool first = false) {
  return PointerSample{time, x, y, kind, first};
}

TEST(PointerTrack, ASingleSampleRestsThenFades) {
  const auto track = pointer_track::build({at(0, 0.3, 0.4)}, 3, 30);
  ASSERT_EQ(track.size(), 90u);
  for (std::size_t f = 0; f < track.size(); ++f) {
    SCOPED_TRACE(f);
    EXPECT_DOUBLE_EQ(track[f].smooth_x, 0.3);
    EXPECT_DOUBLE_EQ(track[f].smooth_y, 0.4);
    EXPECT_EQ(track[f].raw_x, 0.3);
    EXPECT_DOUBLE_EQ(track[f].scale, 1);
    EXPECT_EQ(track[f].tilt, 0);
    EXPECT_FALSE(track[f].pressed);
  }
  // Visible for 2.5 s, then fading linearly over 0.3 s.
  const std::pair<std::size_t, double> visibility[] = {{0, 1},        {74, 1}, {75, 1}, {78, 2.0 / 3},
                                                       {81, 1.0 / 3}, {84, 0}, {89, 0}};
  for (const auto& [frame, expected] : visibility) EXPECT_NEAR(track[frame].visibility, expected, 1e-9) << frame;
}

TEST(PointerTrack, PointerFadesInAfterALongRest) {
  // 3 s without a sample, then one at 3 s: it fades in over 0.15 s.
  const auto track = pointer_track::build({at(0, 0.5, 0.5), at(3, 0.5, 0.5)}, 4, 100);
  EXPECT_EQ(track[299].visibility, 0);
  EXPECT_NEAR(track[300].visibility, 0, 1e-9);
  EXPECT_NEAR(track[305].visibility, 1.0 / 3, 1e-9);
  EXPECT_NEAR(track[315].visibility, 1, 1e-9);
}

TEST(PointerTrack, PressesSqueezeThePointer) {
  const auto track =
      pointer_track::build({at(0, 0.5, 0.5), at(1.0, 0.5, 0.5, Kind::down), at(1.2, 0.5, 0.5, Kind::up)}, 2, 30);
  std::vector<std::size_t> pressed;
  for (std::size_t f = 0; f < track.size(); ++f)
    if (track[f].pressed) pressed.push_back(f);
  EXPECT_EQ(pressed, (std::vector<std::size_t>{30, 31, 32, 33, 34, 35}));
  EXPECT_LT(track[35].scale, 0.9);
  EXPECT_GE(track[35].scale, 0.75);
  EXPECT_NEAR(track[59].scale, 1, 0.01);  // sprung back

  // A press never released stays held to the end.
  const auto held = pointer_track::build({at(0, 0.5, 0.5), at(1.0, 0.5, 0.5, Kind::down)}, 2, 30);
  EXPECT_TRUE(held.back().pressed);
}

TEST(PointerTrack, PressIntervals) {
  const std::vector<PointerSample> samples = {at(1, 0, 0, Kind::down), at(2, 0, 0, Kind::down),
                                              at(3, 0, 0, Kind::up),   at(4, 0, 0, Kind::up),
                                              at(4.5, 0, 0),           at(5, 0, 0, Kind::down)};
  EXPECT_EQ(pointer_track::press_intervals(samples, 9), (std::vector<PressInterval>{{1, 3}, {5, 9}}));
  EXPECT_TRUE(pointer_track::press_intervals({}, 9).empty());
}

TEST(PointerTrack, HeadsForAPressEarly) {
  // 0.1 s before a press elsewhere the pointer is already on its way; a move at the same time is not anticipated.
  const auto pressing = pointer_track::build({at(0, 0.1, 0.5), at(1.0, 0.9, 0.5, Kind::down)}, 2, 30);
  const auto moving = pointer_track::build({at(0, 0.1, 0.5), at(1.0, 0.9, 0.5)}, 2, 30);
  EXPECT_DOUBLE_EQ(moving[27].smooth_x, 0.1);
  EXPECT_GT(pressing[27].smooth_x, 0.15);
  EXPECT_EQ(pressing[27].raw_x, 0.1);            // the raw position stays the current sample's
  EXPECT_DOUBLE_EQ(pressing[20].smooth_x, 0.1);  // 0.33 s ahead: not yet
}

TEST(PointerTrack, SubstepsPerFrame) {
  const std::pair<double, std::size_t> cases[] = {{24, 10}, {30, 8}, {60, 4}, {240, 1}, {500, 1}, {1e-300, 20'736'000}};
  for (const auto& [rate, steps] : cases) EXPECT_EQ(pointer_track::substeps_per_frame(rate), steps) << rate;
}

TEST(PointerTrack, AClipsFirstSampleJumps) {
  const auto jumping = pointer_track::build({at(0, 0.1, 0.1), at(1, 0.9, 0.9, Kind::move, true)}, 2, 30);
  const auto gliding = pointer_track::build({at(0, 0.1, 0.1), at(1, 0.9, 0.9)}, 2, 30);
  EXPECT_EQ(jumping[30].smooth_x, 0.9);
  EXPECT_EQ(jumping[30].smooth_y, 0.9);
  EXPECT_LT(gliding[30].smooth_x, 0.5);
}

TEST(PointerTrack, SampleOrderDoesNotMatter) {
  std::vector<PointerSample> samples = {at(0, 0.1, 0.2), at(0.4, 0.7, 0.1), at(0.5, 0.7, 0.1, Kind::down),
                                        at(0.9, 0.2, 0.8, Kind::up), at(1.3, 0.4, 0.4, Kind::move, true)};
  const auto sorted = pointer_track::build(samples, 2, 24);
  std::reverse(samples.begin(), samples.end());
  EXPECT_EQ(pointer_track::build(samples, 2, 24), sorted);
  // Leaning follows the horizontal travel of the last 0.4 s, within 20 degrees either way.
  const auto leaning = std::any_of(sorted.begin(), sorted.end(), [](const PointerFrame& f) { return f.tilt != 0; });
  EXPECT_TRUE(leaning);
  for (const PointerFrame& f : sorted) EXPECT_LE(std::abs(f.tilt), 20);
  EXPECT_EQ(sorted[0].tilt, 0);
}

TEST(PointerTrack, DegenerateInputs) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const std::vector<PointerSample> one = {at(0, 0.5, 0.5)};
  EXPECT_TRUE(pointer_track::build({}, 2, 30).empty());
  EXPECT_TRUE(pointer_track::build(one, 0, 30).empty());
  EXPECT_TRUE(pointer_track::build(one, -1, 30).empty());
  EXPECT_TRUE(pointer_track::build(one, nan, 30).empty());
  EXPECT_TRUE(pointer_track::build(one, 2, inf).empty());
  EXPECT_TRUE(pointer_track::build(one, 2, 0).empty());
  EXPECT_EQ(pointer_track::build(one, 0.01, 30).size(), 1u);  // below half a frame still gives one
  // An end far in the future stops at a day of frames.
  EXPECT_EQ(pointer_track::build(one, 1e300, 1).size(), 86'400u);
}

}  // namespace
}  // namespace corvelin
