/*
 * Checks how ScenePointers::build turns logs on disk into lanes, presses and clip entries.
 * PointerScene writes the logs and points the first media item at them; a test then adjusts the
 * source, adds tracks and calls build, which reads the files. Events sit at chosen times, so that
 * the expected press times and frame numbers follow from the clip's start, trim, speed and offset.
 */
#include "media/render/scene/scene_pointers.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/project_folder.h"
#include "core/model/testing/test_timeline.h"
#include "core/time/frame_rate.h"
#include "media/io/testing/still_test_support.h"
#include "media/render/testing/pointer_log_test_support.h"

namespace corvelin {
namespace {

using av::platform::testing::ScratchFolder;
using namespace test_timeline;

// Takes the segment, seconds on the log's clock, the kind and the x position.
constexpr auto pointer_at = testing::pointer_event;

// Writes one log line. The segment doubles as the picture's scale, so a test can tell from the
// scale which segment a kept picture came from.
std::string artwork(std::int64_t segment, double t) {
  return fmt::format(R"({{"seg":{},"t":{},"file":"p.png","hx":0,"hy":0,"w":1,"h":1,"scale":{}}})", segment, t,
                     segment) +
         "\n";
}

// A project folder with the pointer logs of one recording, "med_a" on a screen track.
struct PointerScene {
  ScratchFolder folder{"scene-pointers"};
  Project project = timeline({});

  // Both logs are always written, but the source names the artwork log only when it has text, so
  // the other tests run without pictures. The picture file has to carry the name that the artwork
  // lines use.
  explicit PointerScene(const std::string& events, const std::string& artworks = "") {
    write("cursor.jsonl", events);
    write("artwork.jsonl", artworks);
    av::platform::testing::PngSpec picture;
    picture.rows.assign(4, 255);
    av::platform::testing::write_file(folder / "p.png", av::platform::testing::png_bytes(picture));
    PointerSource source;
    source.cursor = "cursor.jsonl";
    if (!artworks.empty()) source.artwork = "artwork.jsonl";
    project.media[0].pointer = source;
  }
  void write(const std::string& name, const std::string& text) {
    av::platform::testing::write_file(folder / name, {text.begin(), text.end()});
  }
  PointerSource& source() { return *project.media[0].pointer; }
  // The track count goes into the id, so each added track gets its own. Tracks are indexed in the
  // order they are added.
  void add_track(std::vector<Clip> clips) {
    project.videoTracks.push_back(
        video("v" + std::to_string(project.videoTracks.size()), "Screen", RippleMode::cut, std::move(clips)));
  }
  ScenePointers build() const {
    return ScenePointers::build(project, project_folder::ProjectFolder::create(folder.path()));
  }
};

std::vector<double> press_times(const ScenePointersLane& lane) {
  std::vector<double> times;
  for (const ScenePointersPress& press : lane.presses) times.push_back(press.time);
  return times;
}

TEST(ScenePointers, FrameRates) {
  // At 30000/1001 a frame lasts 705,600,000 * 1001 / 30000 = 23,543,520 flicks, and the rate is
  // the inverse of that. Zero or negative parts fall back to 30.
  const std::pair<FrameRate, double> cases[] = {
      {{30, 1}, 30}, {{30000, 1001}, 705'600'000.0 / 23'543'520}, {{0, 1}, 30}, {{30, 0}, 30}, {{-30, 1}, 30}};
  for (const auto& [rate, expected] : cases)
    EXPECT_DOUBLE_EQ(pointer_frame_rate(rate), expected) << rate.numerator << "/" << rate.denominator;
}

TEST(ScenePointers, ClipsOfOneTrackShareALane) {
  PointerScene scene(pointer_at(0, 0.5, "move", 0.1) + pointer_at(0, 1.0, "down", 0.1) + pointer_at(0, 1.1, "up", 0.1) +
                     pointer_at(0, 2.5, "move", 0.9) + pointer_at(0, 3.0, "move", 0.9));
  // Starts at 2 s and plays from media 2 s, so timeline and media times agree in both clips.
  Clip second = media_clip("c2", 2, 2);
  second.sourceStart = sec(2);
  scene.add_track({media_clip("c1", 0, 2), second});
  const ScenePointers pointers = scene.build();
  ASSERT_EQ(pointers.lanes.size(), 1u);
  const ScenePointersLane& lane = pointers.lanes.at(0);
  EXPECT_EQ(lane.rate, 30);
  // Two clips of two seconds at 30 frames per second share one list of 120 frames.
  EXPECT_EQ(lane.frames.size(), 120u);
  // Only the down event makes a press; the up event is just a sample.
  EXPECT_EQ(press_times(lane), (std::vector<double>{1.0}));
  EXPECT_EQ(lane.presses[0].color, PointerStyle::default_ripple_color());
  EXPECT_EQ(lane.presses[0].style, RippleStyle::ripple);
  // The second clip's first sample makes the pointer jump, not glide.
  EXPECT_EQ(lane.frames[75].smooth_x, 0.9);
  ASSERT_EQ(pointers.clips.size(), 2u);
  EXPECT_EQ(pointers.clips.at("c2").lane, 0u);
  EXPECT_FALSE(pointers.clips.at("c2").baked);
}

TEST(ScenePointers, TrimmedSpedUpAndOffsetClips) {
  // The clip plays the recording from 1 s at double speed for one timeline second: media 1 s to 3 s. The log's
  // clock runs 0.5 s behind the media's.
  PointerScene scene(pointer_at(0, 0.25, "down", 0.1) + pointer_at(0, 0.5, "down", 0.2) +
                     pointer_at(0, 1.5, "move", 0.3) + pointer_at(0, 2.5, "down", 0.4));
  // Adding 0.5 s puts the events at media 0.75, 1, 2 and 3 s. The first is before the clip's
  // stretch and the last is on its excluded end.
  scene.source().offset = sec(0.5);
  Clip clip = media_clip("c", 10, 1);
  clip.sourceStart = sec(1);
  clip.speed = 2;
  scene.add_track({clip});
  const ScenePointers pointers = scene.build();
  const ScenePointersLane& lane = pointers.lanes.at(0);
  EXPECT_EQ(press_times(lane), (std::vector<double>{10}));  // media 1 s; media 3 s is outside
  // Frames count from timeline zero, not from the clip's start: 11 s * 30 = 330.
  EXPECT_EQ(lane.frames.size(), 330u);
  // Frame 314 is just before 10.5 s and still has the press's position; frame 315 falls exactly on
  // the move.
  EXPECT_EQ(lane.frames[314].raw_x, 0.2);
  EXPECT_EQ(lane.frames[315].raw_x, 0.3);  // media 2 s shows at 10.5 s
}

TEST(ScenePointers, ClipsThatShowNoRecordedPointer) {
  PointerScene scene(pointer_at(0, 0.5, "move", 0.1));
  Clip disabled = media_clip("disabled", 0, 2);
  disabled.enabled = false;
  Clip frozen = media_clip("frozen", 2, 2);
  frozen.freezeFrame = true;
  // Each clip is skipped for its own reason: switched off, frozen, not media, and media whose item
  // isn't in the project.
  scene.add_track({disabled, frozen, text_clip("title", 4, 2), media_clip("other", 6, 2, "med_missing")});
  const ScenePointers pointers = scene.build();
  EXPECT_TRUE(pointers.clips.empty());
  EXPECT_TRUE(pointers.lanes.empty());
}

TEST(ScenePointers, RipplesOffKeepTheSamples) {
  PointerScene scene(pointer_at(0, 0.5, "down", 0.1));
  Clip clip = media_clip("c", 0, 2);
  PointerStyle style;
  style.ripples = ClickRipples{false, std::nullopt, std::nullopt};
  clip.pointer = style;
  scene.add_track({clip});
  const ScenePointers pointers = scene.build();
  // The press still counts as a sample, so the lane exists although it has no ripples to draw.
  ASSERT_EQ(pointers.lanes.size(), 1u);
  EXPECT_TRUE(pointers.lanes.at(0).presses.empty());
  EXPECT_FALSE(pointers.clips.at("c").style.ripples_on);
}

TEST(ScenePointers, TracksAndClipsWithoutSamples) {
  // Events only outside the clip's stretch, and a segment the log doesn't have.
  PointerScene scene(pointer_at(1, 5, "move", 0.1) + pointer_at(2, 0.5, "move", 0.2));
  // The segment 1 event is at 5 s, after the clip's end. The one at 0.5 s would be in time but
  // belongs to segment 2, so neither gives a sample.
  scene.source().segment = 1;
  scene.source().baked = true;
  scene.add_track({media_clip("c", 0, 2)});
  scene.add_track({clip_of("solid", 0, 2)});
  const ScenePointers pointers = scene.build();
  EXPECT_TRUE(pointers.lanes.empty());
  ASSERT_EQ(pointers.clips.count("c"), 1u);  // its style and pictures are still known
  EXPECT_TRUE(pointers.clips.at("c").baked);
}

TEST(ScenePointers, ArtworksOfTheSourceSegment) {
  struct Case {
    std::optional<std::int64_t> segment;
    std::vector<std::pair<double, double>> kept;  // key time and the picture's scale, which names its segment
  };
  const std::vector<Case> cases = {
      {std::nullopt, {{1.25, 1}, {1.75, 1}, {0.75, 2}}},
      {2, {{0.75, 2}}},
      {3, {{0.75, 2}}},  // none of its own: the last of an earlier segment
  };
  for (const Case& c : cases) {
    // -1 stands for no segment in a failure message.
    SCOPED_TRACE(c.segment.value_or(-1));
    PointerScene scene("", artwork(1, 1) + artwork(1, 1.5) + artwork(2, 0.5));
    scene.source().segment = c.segment;
    scene.source().offset = sec(0.25);
    scene.add_track({media_clip("c", 0, 2)});
    const ScenePointers pointers = scene.build();
    std::vector<std::pair<double, double>> kept;
    for (const auto& [key, picture] : pointers.clips.at("c").artworks) kept.emplace_back(key, picture.scale);
    EXPECT_EQ(kept, c.kept);
  }
  // Only later segments in the log: its first picture.
  PointerScene later("", artwork(4, 0.5) + artwork(5, 0.5));
  // Segment 3 has no pictures and no earlier segment to borrow from, so the fallback stays on the
  // first entry, from segment 4.
  later.source().segment = 3;
  later.add_track({media_clip("c", 0, 2)});
  // Copied by value, because the scene that build returns is gone at the end of this statement.
  const auto artworks = later.build().clips.at("c").artworks;
  ASSERT_EQ(artworks.size(), 1u);
  EXPECT_EQ(artworks[0].second.scale, 4);
}

}  // namespace
}  // namespace corvelin
