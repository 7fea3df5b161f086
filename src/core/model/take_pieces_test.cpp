#include "core/model/take_pieces.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

Clip media_clip(std::string media, double start, double duration, double speed = 1) {
  Clip c = Clip::create(ClipContent::media(std::move(media)), sec(start), sec(duration));
  c.speed = speed;
  return c;
}

Track track_of(TrackKind kind, std::vector<Clip> clips) {
  Track t;
  t.kind = kind;
  t.clips = std::move(clips);
  return t;
}

MediaItem item(std::string id, std::optional<double> offset) {
  MediaItem m = MediaItem::with_id(std::move(id), "x.mov", MediaKind::video, MediaRole::camera);
  if (offset) m.takeOffset = sec(*offset);
  return m;
}

ProductionTake take_of(std::vector<std::string> media, std::optional<std::string> voice = std::nullopt) {
  ProductionTake t;
  t.mediaIDs = std::move(media);
  t.voiceMediaID = std::move(voice);
  return t;
}

TEST(TakePieces, MapsTakeTimeThroughOneClip) {
  struct Case {
    double speed;
    double from, length;
    std::vector<ProductionTakeTimelinePiece> expected;
  };
  const Case cases[] = {
      {2, 2, 2, {{span(2, 2), span(11, 1), span(10, 5)}}},
      {1, 12, 8, {}},
      {1, 3, 17, {{span(3, 2), span(13, 2), span(10, 5)}}},
      {0, 0, 20, {}},
      {NAN, 0, 20, {}},
      {1e-300, 0, 20, {}},  // covers no source at all: nothing, and no overflow on the way
  };
  for (const Case& c : cases) {
    Project p = Project::create("T");
    p.media = {item("m", 0)};
    p.videoTracks = {track_of(TrackKind::video, {media_clip("m", 10, 5, c.speed)})};
    EXPECT_EQ(timeline_pieces(take_of({"m"}), sec(c.from), sec(c.length), p), c.expected) << c.speed << " " << c.from;
  }
}

TEST(TakePieces, TinySpeedSaturatesInsteadOfOverflowing) {
  // A very long clip at a tiny speed covers one sample of source; mapping that sample back onto the
  // timeline is beyond the 64-bit range of flicks, and saturates.
  Project p = Project::create("T");
  p.media = {item("m", 0)};
  p.videoTracks = {track_of(TrackKind::video, {media_clip("m", 0, 1.3e10, 1.5e-15)})};
  const auto pieces = timeline_pieces(take_of({"m"}), sec(0), sec(1), p);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].take_range, (TimeRange{Time{0}, Time{Time::per_sample_48k}}));
  EXPECT_EQ(pieces[0].timeline_range.start, Time{0});
  EXPECT_EQ(pieces[0].timeline_range.duration.flicks, std::numeric_limits<std::int64_t>::max());
}

TEST(TakePieces, CandidateOrderDecidesWhichClipsCount) {
  // Voice media with clips but no offset in the take: it ends the search and gives nothing.
  {
    Project p = Project::create("T");
    p.media = {item("v", 0), item("m", 0)};
    p.videoTracks = {track_of(TrackKind::video, {media_clip("v", 0, 5), media_clip("m", 0, 5)})};
    EXPECT_TRUE(timeline_pieces(take_of({"m"}, "v"), sec(0), sec(5), p).empty());
  }
  // Video-track clips of the first candidate shadow its audio-track clips.
  {
    Project p = Project::create("T");
    p.media = {item("m", 0)};
    p.videoTracks = {track_of(TrackKind::video, {media_clip("m", 20, 5)})};
    p.audioTracks = {track_of(TrackKind::audio, {media_clip("m", 0, 5)})};
    const auto pieces = timeline_pieces(take_of({"m"}), sec(0), sec(5), p);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].clip_range, span(20, 5));
  }
  // Disabled clips are never gathered: the next candidate is tried, on the audio tracks here.
  {
    Project p = Project::create("T");
    p.media = {item("v", 0), item("m", 1)};
    Clip off = media_clip("v", 0, 5);
    off.enabled = false;
    p.videoTracks = {track_of(TrackKind::video, {off})};
    p.audioTracks = {track_of(TrackKind::audio, {media_clip("m", 30, 5)})};
    const auto pieces = timeline_pieces(take_of({"v", "m"}, "v"), sec(0), sec(10), p);
    EXPECT_EQ(pieces, (std::vector<ProductionTakeTimelinePiece>{{span(1, 5), span(30, 5), span(30, 5)}}));
  }
}

TEST(TakePieces, SortsByStartAndSkipsClipsThatGiveNothing) {
  Project p = Project::create("T");
  // Only the first item of an id counts; a missing takeOffset counts as 0.
  p.media = {item("m", std::nullopt), item("m", 100)};
  Clip freeze = media_clip("m", 50, 5);
  freeze.freezeFrame = true;
  Clip late = media_clip("m", 40, 2);
  late.sourceStart = sec(3);
  p.videoTracks = {
      track_of(TrackKind::video, {late, freeze}),
      track_of(TrackKind::video, {media_clip("m", 60, 5, 0), media_clip("m", 5, 4), media_clip("m", 70, 1, 1)})};
  p.videoTracks[1].clips.back().sourceStart = sec(50);  // outside the range
  const auto pieces = timeline_pieces(take_of({"m"}), sec(0), sec(10), p);
  EXPECT_EQ(pieces, (std::vector<ProductionTakeTimelinePiece>{{span(0, 4), span(5, 4), span(5, 4)},
                                                              {span(3, 2), span(40, 2), span(40, 2)}}));
}

}  // namespace
}  // namespace corvelin
