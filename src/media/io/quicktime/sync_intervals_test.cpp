#include "media/io/quicktime/sync_intervals.h"

#include <gtest/gtest.h>

#include "core/testing/checkout.h"

namespace corvelin::av {
namespace {

Time ms(std::int64_t m) { return Time{m * Time::per_millisecond}; }

// Six samples of 100 ms at time scale 1000, shown in decoding order unless offsets say otherwise.
quicktime::Track six_samples(std::optional<std::vector<std::uint32_t>> sync) {
  quicktime::Track track;
  track.media_timescale = 1000;
  track.samples.times = {0, 100, 200, 300, 400, 500};
  track.samples.durations = {100, 100, 100, 100, 100, 100};
  track.samples.sync_samples = std::move(sync);
  return track;
}

TEST(SyncIntervals, StretchesFromOneSyncSampleToTheNext) {
  EXPECT_EQ(sync_intervals(six_samples(std::vector<std::uint32_t>{0, 3}), 600),
            (std::vector<TimeRange>{{ms(0), ms(300)}, {ms(300), ms(300)}}));
  EXPECT_FALSE(sync_intervals(six_samples(std::nullopt), 600));  // every sample is a sync sample
  EXPECT_EQ(sync_intervals(six_samples(std::vector<std::uint32_t>{}), 600), std::vector<TimeRange>{});
  // Out-of-range and repeated entries are ignored; the list need not be sorted.
  EXPECT_EQ(sync_intervals(six_samples(std::vector<std::uint32_t>{4, 0, 9, 4}), 600),
            (std::vector<TimeRange>{{ms(0), ms(400)}, {ms(400), ms(200)}}));

  // Shown times follow the composition offsets and the edit list: 1 s of empty edit at movie scale 600, then the
  // media from 100.
  quicktime::Track edited = six_samples(std::vector<std::uint32_t>{0, 3});
  edited.samples.composition_offsets = {100, 100, 100, 100, 100, 100};
  edited.edits = {{600, -1, 1.0}, {3600, 100, 1.0}};
  EXPECT_EQ(sync_intervals(edited, 600), (std::vector<TimeRange>{{ms(1000), ms(300)}, {ms(1300), ms(300)}}));

  quicktime::Track empty = six_samples(std::vector<std::uint32_t>{0});
  empty.samples.times.clear();
  EXPECT_FALSE(sync_intervals(empty, 600));
  EXPECT_FALSE(read_sync_intervals("/nonexistent/movie.mov"));
}

TEST(SyncIntervals, ReadFromAMovieWithKeyFramesEveryFiveFrames) {
  const Time frame{Time::per_second / 30};
  EXPECT_EQ(read_sync_intervals(checkout::testdata() / "media/frame_index_h264.mp4"),
            (std::vector<TimeRange>{{Time{0}, Time{5 * frame.flicks}},
                                    {Time{5 * frame.flicks}, Time{5 * frame.flicks}},
                                    {Time{10 * frame.flicks}, Time{2 * frame.flicks}}}));
  EXPECT_FALSE(
      read_sync_intervals(checkout::testdata() / "media/frame_index_prores.mov"));  // every frame is a key frame
}

}  // namespace
}  // namespace corvelin::av
