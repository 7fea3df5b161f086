/*
 * Checks the project lookups, the held stretches and the link group clean-up on small projects
 * built in memory. Most lookup tests start from one fixture whose identifiers and names repeat
 * across lists, so a changed search order gives a different answer and fails. The tests of source
 * limits and held stretches build their own media, because there the durations matter. Tests that
 * change the fixture work on their own copy.
 */
#include <gtest/gtest.h>

#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Two video tracks, one audio track and three look tracks (zoom, layout, layout). Identifiers repeat
// across lists on purpose, so the search order shows.
Project fixture() {
  Project p = Project::create("Q");
  // Replaces the fresh identifier from create with a fixed one that the test of all identifiers
  // can name.
  p.id = "prj_q";
  // "Camera" here and "camera" on the audio track differ only in case, which the name lookup test
  // relies on.
  p.videoTracks = {track_of("trk_v0", "Camera", TrackKind::video), track_of("trk_v1", "Screen", TrackKind::video)};
  p.audioTracks = {track_of("trk_a0", "camera", TrackKind::audio)};
  p.lookTracks = {track_of("trk_z0", "Zoom", TrackKind::zoom), track_of("trk_l0", "Layout", TrackKind::layout),
                  track_of("trk_l1", "Layout 2", TrackKind::layout)};
  // The numbers are start and length in seconds: c_v runs from 4 to 6 and c_a from 9 to 10, which
  // makes the project 10 s long.
  p.videoTracks[1].clips = {media_clip("c_dup", 0, 4, "m1"), media_clip("c_v", 4, 2, "m1")};
  p.audioTracks[0].clips = {media_clip("c_dup", 0, 9, "m2"), media_clip("c_a", 9, 1, "m2")};
  p.lookTracks[0].clips = {clip_of("c_zoom", 0, 30, ClipContent::zoom(ZoomRegion{}))};
  p.lookTracks[1].clips = {clip_of("c_lay", 0, 40, ClipContent::layout(LayoutRegion{}))};
  p.lookTracks[2].clips = {clip_of("c_lay2", 0, 40, ClipContent::layout(LayoutRegion{}))};
  Transition tr;
  tr.id = "tr_1";
  p.audioTracks[0].transitions = {tr};
  p.media = {MediaItem::with_id("m1", "a.mov", MediaKind::video, MediaRole::camera),
             MediaItem::with_id("m1", "b.mov", MediaKind::image, MediaRole::image)};
  return p;
}

TEST(ProjectLookups, TrackListsAndLocations) {
  const Project p = fixture();
  EXPECT_EQ(p.video_and_audio_tracks().size(), 3u);
  ASSERT_EQ(p.video_audio_and_look_tracks().size(), 6u);
  EXPECT_EQ(p.video_audio_and_look_tracks()[5]->id, "trk_l1");
  EXPECT_EQ(p.duration(), sec(10));  // the look clips reach 40 s but do not count

  EXPECT_EQ(p.track_locations(),
            (std::vector<TrackLocation>{{TrackKind::video, 0}, {TrackKind::video, 1}, {TrackKind::audio, 0}}));
  EXPECT_EQ(p.look_track_locations(),
            (std::vector<TrackLocation>{{TrackKind::zoom, 0}, {TrackKind::layout, 1}, {TrackKind::layout, 2}}));
  EXPECT_EQ(p.at({TrackKind::zoom, 1})->id, "trk_l0");  // look kinds share one list
  EXPECT_EQ(p.location_of_track("trk_l1"), (TrackLocation{TrackKind::layout, 2}));
  EXPECT_EQ(p.track("trk_z0")->id, "trk_z0");
  EXPECT_EQ(p.track("nope"), nullptr);

  Project only_look = Project::create("L");
  only_look.lookTracks = p.lookTracks;
  EXPECT_EQ(only_look.duration(), Time{0});
}

TEST(ProjectLookups, OutOfRangeLocationGivesNullInReleaseBuilds) {
#ifdef NDEBUG
  // Compiled only where asserts are off, since the first bad index would otherwise end the test
  // program.
  Project p = fixture();
  EXPECT_EQ(p.at({TrackKind::audio, 1}), nullptr);
  // Three look tracks take indexes 0 to 2, so 3 is the first one outside.
  EXPECT_EQ(p.at_mut({TrackKind::layout, 3}), nullptr);
  EXPECT_EQ(p.at_mut({TrackKind::video, 1})->id, "trk_v1");
#else
  // The text is matched against the assert's message in Project::at, so rewording that message
  // breaks this test.
  EXPECT_DEATH((void)fixture().at({TrackKind::audio, 1}), "outside");
#endif
}

TEST(ProjectLookups, LookTrackOfAPictureKindStaysInTheLookList) {
  Project p = fixture();
  // Becomes the fourth look track, index 3. A location of kind video with that index would point
  // into the video list, which has only two tracks.
  p.lookTracks.push_back(track_of("trk_odd", "Odd", TrackKind::video));
  const TrackLocation l = p.look_track_locations().back();
  EXPECT_EQ(l, (TrackLocation{TrackKind::layout, 3}));
  EXPECT_EQ(p.at(l)->id, "trk_odd");
  EXPECT_EQ(p.location_of_track("trk_odd"), l);
}

TEST(ProjectLookups, ClipsRegionsAndTransitions) {
  const Project p = fixture();
  // A clip id on both a video and an audio track: the video one wins.
  EXPECT_EQ(p.location_of_clip("c_dup"), (ItemLocation{{TrackKind::video, 1}, 0}));
  EXPECT_EQ(p.track_containing_clip("c_a")->id, "trk_a0");
  EXPECT_EQ(p.clip("c_a")->id, "c_a");
  // Look clips are not clips to these lookups.
  EXPECT_EQ(p.clip("c_zoom"), nullptr);
  EXPECT_EQ(p.clip("c_lay"), nullptr);
  EXPECT_EQ(p.track_containing_clip("c_lay"), nullptr);

  // The index counts all look tracks, the zoom track at 0 included, so the second layout track is
  // at 2.
  EXPECT_EQ(p.location_of_region("c_lay2"), (ItemLocation{{TrackKind::layout, 2}, 0}));
  EXPECT_EQ(p.location_of_region("c_zoom"), std::nullopt);
  EXPECT_EQ(p.location_of_region("c_v"), std::nullopt);
  EXPECT_EQ(p.location_of_transition("tr_1"), (ItemLocation{{TrackKind::audio, 0}, 0}));
  // The zoom track comes first in the list and has to be passed over.
  EXPECT_EQ(p.layout_track()->id, "trk_l0");
  EXPECT_EQ(p.media_item("m1")->path, "a.mov");  // first of two with one id
}

TEST(ProjectLookups, TrackNamedIgnoresCaseAndFiltersByKind) {
  const Project p = fixture();
  struct Case {
    const char* name;
    std::optional<TrackKind> kind;
    const char* expected;  // null: none
  };
  // "CAMERA" with kind audio must go past the video track of that name, "Screen" exists only as
  // video, and "Camer" shows that the beginning of a name is not enough.
  const Case cases[] = {{"camera", TrackKind::video, "trk_v0"}, {"CAMERA", TrackKind::audio, "trk_a0"},
                        {"camera", std::nullopt, "trk_v0"},     {"layout", std::nullopt, "trk_l0"},
                        {"Screen", TrackKind::audio, nullptr},  {"Camer", std::nullopt, nullptr}};
  for (const Case& c : cases) {
    const Track* t = p.track_named(c.name, c.kind);
    // Compares text, with "none" standing for null on both sides, so a missing track fails the
    // check instead of being dereferenced.
    EXPECT_EQ(t ? t->id : "none", c.expected ? c.expected : "none") << c.name;
  }
}

TEST(ProjectLookups, LinkedClipsAndGroupCleanUp) {
  Project p = fixture();
  p.videoTracks[0].clips = {media_clip("c1", 0, 1, "m1"), media_clip("c2", 2, 1, "m1")};
  p.videoTracks[0].clips[0].linkGroup = "pair";
  p.audioTracks[0].clips[1].linkGroup = "pair";  // c_a
  p.videoTracks[0].clips[1].linkGroup = "alone";
  p.videoTracks[1].clips[0].linkGroup = "mixed";  // shares its group only with a look clip
  p.lookTracks[1].clips[0].linkGroup = "mixed";

  // Asked through the audio clip, yet c1 comes first: the order is that of the tracks, not of the
  // clip asked about.
  EXPECT_EQ(p.linked_clip_ids("c_a"), (std::vector<std::string>{"c1", "c_a"}));
  EXPECT_EQ(p.linked_clip_ids("c_v"), (std::vector<std::string>{"c_v"}));
  EXPECT_EQ(p.linked_clip_ids("nope"), (std::vector<std::string>{}));
  // This clip does carry a group, but clip() does not search look tracks, so it counts as unknown.
  EXPECT_EQ(p.linked_clip_ids("c_lay"), (std::vector<std::string>{}));

  p.normalize_link_groups();
  EXPECT_EQ(p.videoTracks[0].clips[0].linkGroup, "pair");
  EXPECT_EQ(p.audioTracks[0].clips[1].linkGroup, "pair");
  EXPECT_EQ(p.videoTracks[0].clips[1].linkGroup, std::nullopt);
  // Its partner is a look clip, which is not counted, so the group has one member and is removed;
  // the look clip keeps its own mark.
  EXPECT_EQ(p.videoTracks[1].clips[0].linkGroup, std::nullopt);
  EXPECT_EQ(p.lookTracks[1].clips[0].linkGroup, "mixed");

  // A second run must change nothing, because the first left no group with a single member.
  const Project settled = p;
  p.normalize_link_groups();
  EXPECT_EQ(p, settled);
}

TEST(ProjectLookups, SourceLimit) {
  Project p = Project::create("S");
  MediaItem video = MediaItem::with_id("mv", "v.mov", MediaKind::video, MediaRole::camera);
  video.duration = sec(12.5);
  MediaItem image = MediaItem::with_id("mi", "i.png", MediaKind::image, MediaRole::image);
  // The image gets a duration on purpose: the expected none then comes from its kind and not from
  // a missing duration.
  image.duration = sec(5);
  p.media = {video, image, MediaItem::with_id("mn", "n.wav", MediaKind::audio, MediaRole::music)};
  EXPECT_EQ(p.source_limit(media_clip("c", 0, 1, "mv")), sec(12.5));
  EXPECT_EQ(p.source_limit(media_clip("c", 0, 1, "mi")), std::nullopt);
  // This item exists and is no image, but no duration was set on it.
  EXPECT_EQ(p.source_limit(media_clip("c", 0, 1, "mn")), std::nullopt);
  EXPECT_EQ(p.source_limit(media_clip("c", 0, 1, "gone")), std::nullopt);
  EXPECT_EQ(p.source_limit(clip_of("c", 0, 1, ClipContent::text(TextContent{}))), std::nullopt);
}

TEST(ProjectLookups, HeldStretches) {
  Project p = Project::create("H");
  MediaItem m = MediaItem::with_id("m", "m.mov", MediaKind::video, MediaRole::camera);
  m.duration = sec(3);
  p.media = {m};
  Clip c = media_clip("c", 10, 5, "m");
  c.sourceStart = sec(-1);
  c.speed = 2;
  c.holdEdges = true;
  // Between head and tail the clip plays from 10.5 to 12 s: 1.5 s at speed 2 covers exactly the 3
  // s of media.
  EXPECT_EQ(p.held_stretches(c), (HeldStretches{TimeRange{sec(10), sec(0.5)}, TimeRange{sec(12), sec(3)}}));

  // The head is worked out without the media item; the tail needs it.
  Clip gone = c;
  gone.content = ClipContent::media("gone");
  EXPECT_EQ(p.held_stretches(gone), (HeldStretches{TimeRange{sec(10), sec(0.5)}, std::nullopt}));

  // A source inside the media holds nothing.
  Clip inside = c;
  inside.sourceStart = sec(0);
  // Five seconds at half speed use 2.5 s of the 3 s of media, so neither edge is passed.
  inside.speed = 0.5;
  EXPECT_EQ(p.held_stretches(inside), HeldStretches{});

  // A tiny speed: the head saturates and is capped by the clip's length instead of overflowing.
  Clip crawl = c;
  // The reciprocal is 1e300, far more samples than 64 bits hold. The saturated head is then cut to
  // the clip's 5 s.
  crawl.speed = 1e-300;
  EXPECT_EQ(p.held_stretches(crawl).head, (TimeRange{sec(10), sec(5)}));

  using Change = void (*)(Clip&);
  // Each change breaks one condition of a clip that has both stretches, so an empty result can
  // only come from that change. NaN is there because it fails every comparison.
  const Change none[] = {
      [](Clip& x) { x.holdEdges.reset(); },  [](Clip& x) { x.holdEdges = false; },
      [](Clip& x) { x.freezeFrame = true; }, [](Clip& x) { x.speed = 0; },
      [](Clip& x) { x.speed = NAN; },        [](Clip& x) { x.content = ClipContent::text(TextContent{}); }};
  for (Change change : none) {
    // A fresh copy for each change keeps them from adding up.
    Clip x = c;
    change(x);
    EXPECT_EQ(p.held_stretches(x), HeldStretches{});
  }
}

TEST(ProjectLookups, AllIdsHoldsEachOnce) {
  Project p = fixture();
  Marker mk;
  mk.id = "c_v";  // the same text as a clip
  p.markers = {mk};
  const std::set<std::string> ids = p.all_ids();
  // The fixture and the marker hold 18 identifiers in all; m1, c_dup and c_v each occur twice,
  // which leaves these 15.
  EXPECT_EQ(ids, (std::set<std::string>{"prj_q", "m1", "trk_v0", "trk_v1", "trk_a0", "trk_z0", "trk_l0", "trk_l1",
                                        "c_dup", "c_v", "c_a", "c_zoom", "c_lay", "c_lay2", "tr_1"}));
}

}  // namespace
}  // namespace corvelin
