/*
 * Checks how clips are sorted into kinds and in which order a selection is gathered. The first
 * test calls kind_of directly with a clip and a track that need not hold it; the second runs
 * gather over a small timeline and compares clip and track ids, then the kinds.
 */
#include "app/inspector/read/gather.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::read {
namespace {

using namespace test_timeline;

// Takes the clip by value, so the caller's clip is left without the tag.
Clip tagged(Clip c, std::string tag) {
  c.tags.push_back(std::move(tag));
  return c;
}

Clip graphic(std::string id) {
  GraphicContent g;
  g.template_name = "lowerThird";
  return clip_of(std::move(id), 0, 1, ClipContent::graphic(g));
}

// Pairs the same content with different tracks to show which check wins. Names and tags are
// compared by exact case: a track "captions" or a tag "Captions" leaves a title as Text, while the
// tag "captions" or the track "Captions" makes it a Caption.
TEST(KindOf, ByContentThenTrack) {
  struct Case {
    Clip clip;
    TrackKind track_kind;
    std::string track_name;
    Kind kind;
  };
  const std::vector<Case> cases = {
      {media_clip("m", 0, 1), TrackKind::video, "Camera", Kind::Camera},
      {media_clip("m", 0, 1), TrackKind::video, "camera", Kind::Video},  // names compare exactly
      {media_clip("m", 0, 1), TrackKind::video, "Screen", Kind::Screen},
      {media_clip("m", 0, 1), TrackKind::video, "B-roll", Kind::Video},
      {clip_of("s", 0, 1), TrackKind::video, "Camera", Kind::Camera},  // a solid colour counts as a picture
      {clip_of("a", 0, 1, ClipContent::adjustment()), TrackKind::video, "Other", Kind::Video},
      {graphic("g"), TrackKind::video, "Screen", Kind::Graphic},
      {text_clip("t", 0, 1), TrackKind::video, "Text", Kind::Text},
      {text_clip("t", 0, 1), TrackKind::video, "captions", Kind::Text},
      {text_clip("t", 0, 1), TrackKind::video, "Captions", Kind::Caption},
      {tagged(text_clip("t", 0, 1), "captions"), TrackKind::video, "captions", Kind::Caption},
      {tagged(text_clip("t", 0, 1), "Captions"), TrackKind::video, "Text", Kind::Text},
      {caption_clip("t", 0, 1, "Hi", timed({{"Hi", 0, 1}})), TrackKind::video, "captions", Kind::Caption},
      {caption_clip("t", 0, 1, "Hi", {}), TrackKind::video, "Text", Kind::Text},  // an empty word list
      {media_clip("m", 0, 1), TrackKind::audio, "Camera", Kind::Sound},
      {text_clip("t", 0, 1), TrackKind::audio, "Captions", Kind::Sound},
      {graphic("g"), TrackKind::audio, "Music", Kind::Sound},
      {zoom_clip("z", 0, 1), TrackKind::audio, "Mic", Kind::Zoom},
      {region_clip("r", 0, 1), TrackKind::audio, "Mic", Kind::Layout},
      {zoom_clip("z", 0, 1), TrackKind::zoom, "Zoom", Kind::Zoom},
      {region_clip("r", 0, 1), TrackKind::video, "Camera", Kind::Layout},
  };
  for (const Case& c : cases) {
    // The track is built without clips, since kind_of looks at its kind and name and not at what
    // it holds.
    const Track track = track_of("trk", c.track_name, c.track_kind);
    EXPECT_EQ(kind_of(c.clip, track), c.kind) << c.clip.id << " on " << c.track_name;
  }
}

// The zoom track is stored before the layout track here, so the expected list ends with z1c and
// then r1.
TEST(Gather, TracksInOrderVideoAudioThenLook) {
  Project p = test_timeline::timeline({
      video("v1", "Screen", RippleMode::cut, {media_clip("s1", 0, 2), media_clip("s2", 2, 2)}),
      video("v2", "Camera", RippleMode::cut, {media_clip("c1", 0, 4)}),
      audio("a1", "Mic", RippleMode::cut, {media_clip("mic", 0, 4)}),
      layout_track("l1", RippleMode::off, {region_clip("r1", 0, 2)}),
      zoom_track("z1", RippleMode::off, {zoom_clip("z1c", 1, 1)}),
  });
  // The look tracks were added first: stored order is what counts, not the order of the lists here.
  std::swap(p.lookTracks[0], p.lookTracks[1]);

  // Writes each result as "clip@track", so one comparison covers the order, the clip and the track
  // it was found on. It reads the project by reference and so sees the swapped tracks.
  const auto ids = [&](const std::set<std::string>& selection) {
    std::vector<std::string> out;
    for (const Found& f : gather(p, selection)) out.push_back(f.clip->id + "@" + f.track->id);
    return out;
  };
  // The ids are given out of order and "nope" matches nothing; the result follows the tracks and
  // then the clips, s1 before s2.
  EXPECT_EQ(ids({"z1c", "mic", "s2", "r1", "c1", "s1", "nope"}),
            (std::vector<std::string>{"s1@v1", "s2@v1", "c1@v2", "mic@a1", "z1c@z1", "r1@l1"}));
  EXPECT_TRUE(ids({}).empty());
  EXPECT_TRUE(ids({"gone", "also gone"}).empty());
  // A selection far larger than the timeline: 10,001 ids, of which c1 alone names a clip.
  std::set<std::string> many = {"c1"};
  for (int i = 0; i < 10'000; ++i) many.insert("clip_" + std::to_string(i));
  EXPECT_EQ(ids(many), std::vector<std::string>{"c1@v2"});

  const auto found = gather(p, {"mic", "c1", "z1c"});
  // An ASSERT, because the lines below index the list and must not run on a shorter one.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].kind, Kind::Camera);
  EXPECT_EQ(found[1].kind, Kind::Sound);
  EXPECT_EQ(found[2].kind, Kind::Zoom);
}

}  // namespace
}  // namespace corvelin::app::inspector::read
