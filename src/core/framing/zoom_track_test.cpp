/*
 * Checks the zoom amount over time, how clips chain into runs, and how zoom clips are found in a
 * project. Most tests build a small track and sample it at chosen seconds through a helper that
 * reduces the state to one number. The track builder shares the name zoom_track with the query
 * under test; the arguments tell them apart.
 */
#include "core/framing/zoom_track.h"

#include <gtest/gtest.h>

#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

Clip zoom(std::string id, double start, double duration, bool continues = false, double level = 2) {
  ZoomRegion region;
  region.level = level;
  region.continues = continues;
  return zoom_clip(std::move(id), start, duration, region);
}

// Real amounts lie between 0 and 1, so -1 cannot be mistaken for a zoom that is in force but still
// at 0.
double amount_at(const Track& track, double seconds) {
  auto state = track_zoom(track, sec(seconds));
  return state ? state->amount : -1;  // -1: no zoom in force
}

TEST(TrackZoom, RampsInHoldsAndRampsOut) {
  const Track track = zoom_track("z", RippleMode::cut, {zoom("a", 10, 4)});
  struct Case {
    double at;
    double amount;
  };
  // The values correspond to ramps of 0.6 s: 10.3 is halfway in and 13.7 halfway out. The start at
  // 10 is in force with amount 0, while the end at 14 is already outside.
  const Case cases[] = {{9.99, -1}, {10, 0}, {10.3, 0.5}, {10.6, 1}, {12, 1}, {13.4, 1}, {13.7, 0.5}, {14, -1}};
  for (const Case& c : cases) EXPECT_NEAR(amount_at(track, c.at), c.amount, 1e-9) << c.at;
  const auto state = track_zoom(track, sec(12));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->level, 2);
  EXPECT_EQ(state->target, LayoutSource::screen);
}

TEST(TrackZoom, RampsLongerThanTheZoomShareItAndNeverHold) {
  // The two 0.8 s ramps shrink to 0.5 s each and meet at 0.5, the only moment with the full
  // amount.
  Clip c = zoom("a", 0, 1);
  std::get<ZoomRegion>(c.content.value).rampIn = sec(0.8);
  std::get<ZoomRegion>(c.content.value).rampOut = sec(0.8);
  const Track track = zoom_track("z", RippleMode::cut, {c});
  EXPECT_NEAR(amount_at(track, 0.25), 0.5, 1e-9);
  EXPECT_NEAR(amount_at(track, 0.5), 1, 1e-9);
  EXPECT_NEAR(amount_at(track, 0.75), 0.5, 1e-9);
  EXPECT_LT(amount_at(track, 0.51), 1);
}

TEST(TrackZoom, ContinuedZoomsRampOnlyAtTheEndsOfTheirRun) {
  // The run spans 2 to 8, so the seam at 5 lies far from both ramps.
  const Track run = zoom_track("z", RippleMode::cut, {zoom("a", 2, 3), zoom("b", 5, 3, true, 3)});
  EXPECT_DOUBLE_EQ(amount_at(run, 4.9), 1);
  EXPECT_DOUBLE_EQ(amount_at(run, 5.1), 1);
  EXPECT_EQ(track_zoom(run, sec(5.1))->level, 3) << "the settings are those of the region under the time";
  EXPECT_EQ(track_zoom_run(run, 1), (ZoomRun{0, 1}));

  const Track apart = zoom_track("z", RippleMode::cut, {zoom("a", 2, 3), zoom("b", 5, 3)});
  EXPECT_LT(amount_at(apart, 4.9), 1);
  EXPECT_DOUBLE_EQ(amount_at(apart, 5), 0);

  Clip late = zoom("b", 5, 3, true);
  // A single flick of gap is enough to break the chain, even though the clip is marked as
  // continuing.
  late.start.flicks += 1;
  const Track gap = zoom_track("z", RippleMode::cut, {zoom("a", 2, 3), late});
  EXPECT_EQ(track_zoom_run(gap, 1), (ZoomRun{1, 1}));
  EXPECT_LT(amount_at(gap, 4.9), 1);
}

TEST(TrackZoomRun, WalksBothWaysAlongTheChain) {
  const Track track = zoom_track(
      "z", RippleMode::cut,
      {zoom("a", 0, 1), zoom("b", 1, 1, true), zoom("c", 2, 1, true), zoom("d", 3, 1), zoom("e", 4, 1, true)});
  // "d" does not continue, so the walk stops there from either side, and "e" joins "d" rather than
  // the first three.
  EXPECT_EQ(track_zoom_run(track, 0), (ZoomRun{0, 2}));
  EXPECT_EQ(track_zoom_run(track, 1), (ZoomRun{0, 2}));
  EXPECT_EQ(track_zoom_run(track, 2), (ZoomRun{0, 2}));
  EXPECT_EQ(track_zoom_run(track, 4), (ZoomRun{3, 4}));
}

TEST(TrackZoom, AnOverlapBelongsToTheLaterClipAndOtherContentShowsNothing) {
  Clip later = zoom("b", 4, 2, false, 3);
  later.start.flicks -= 300'000;  // under a millisecond into the first
  const Track track = zoom_track("z", RippleMode::cut, {zoom("a", 2, 2), later});
  // This time lies inside both clips, 100,000 flicks before the first one ends; the one that
  // starts later wins.
  EXPECT_EQ(track_zoom(track, Time{sec(4).flicks - 100'000})->level, 3);

  const Track odd = zoom_track("z", RippleMode::cut, {text_clip("t", 0, 5)});
  EXPECT_FALSE(track_zoom(odd, sec(1)));
}

TEST(ZoomTrackQueries, FindOnlyZoomTracks) {
  Project p = timeline({video("v", "Screen", RippleMode::cut, {media_clip("s", 0, 4)}),
                        layout_track("lay", RippleMode::cut, {region_clip("r", 0, 4)}),
                        zoom_track("z1", RippleMode::cut, {zoom("a", 0, 1)}),
                        zoom_track("z2", RippleMode::cut, {zoom("b", 0, 1)})});
  ASSERT_NE(zoom_track(p), nullptr);
  EXPECT_EQ(zoom_track(p)->id, "z1");
  // Index 2 counts the layout track and "z1" but not the video track. "b" is found although
  // zoom_track returns only the first zoom track.
  EXPECT_EQ(location_of_zoom(p, "b"), (ItemLocation{TrackLocation{TrackKind::zoom, 2}, 0}));
  EXPECT_FALSE(location_of_zoom(p, "r"));
  EXPECT_FALSE(location_of_zoom(p, "s"));
  EXPECT_EQ(zoom_track(timeline({})), nullptr);
}

}  // namespace
}  // namespace corvelin
