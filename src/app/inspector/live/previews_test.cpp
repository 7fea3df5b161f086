#include "app/inspector/live/previews.h"

#include <gtest/gtest.h>

#include <cmath>
#include "app/inspector/live/hold.h"

#include "core/kit/title_presets.h"
#include "core/look/canvas_style.h"
#include "core/look/layout.h"
#include "core/model/testing/test_timeline.h"
#include "media/render/scene/live_overrides.h"

namespace corvelin::app::inspector::live::previews_test {
namespace {

using namespace test_timeline;

Clip placed(Clip clip, double scale) {
  clip.video = VideoProperties{};
  clip.video->transform.scale = scale;
  clip.video->glow = Glow::defaults();
  return clip;
}

Clip labelled(std::string id, double start) {
  Clip clip = text_clip(std::move(id), start, 2);
  std::get<TextContent>(clip.content.value).preset = "caption";
  return clip;
}

// Two placed titles, a plain title, one with a preset and two captions; a second track with a
// transition; a sound track.
Project held() {
  Project p = test_timeline::timeline({
      video("v1", "Titles", RippleMode::cut,
            {placed(text_clip("a", 0, 2), 0.5), placed(text_clip("b", 2, 2), 0.7), text_clip("plain", 4, 2),
             labelled("label", 6)}),
      video("v2", "Captions", RippleMode::cut,
            {caption_clip("c1", 0, 2, "Hello", {}), caption_clip("c2", 2, 2, "there", {})}),
      audio("a1", "Mic", RippleMode::cut, {media_clip("voice", 0, 4)}),
  });
  p.videoTracks[1].transitions.push_back(transition("t1", "c1", "c2"));
  p.metadata["note"] = "kept out of the light copy";
  return p;
}

Targets of(std::vector<std::string> ids) {
  Targets t;
  t.clips = std::move(ids);
  return t;
}

TEST(LivePreviews, ClipValuesKeepEverythingButTheHeldValue) {
  const Project p = held();
  const auto opacity = clip_preview(p, of({"a", "b", "gone"}), Field::Opacity, 0.4);
  ASSERT_EQ(opacity.size(), 2u);
  EXPECT_EQ(opacity.at("a").opacity, 0.4);
  EXPECT_EQ(opacity.at("a").transform.scale, 0.5);
  EXPECT_EQ(opacity.at("b").transform.scale, 0.7);

  // A clip without a glow keeps its properties as they are.
  EXPECT_EQ(clip_preview(p, of({"plain"}), Field::GlowStrength, 0.9).at("plain"), VideoProperties{});
  EXPECT_EQ(clip_preview(p, of({"a"}), Field::GlowStrength, 0.9).at("a").glow->strength, 90);

  // From the defaults, and for a title with a preset from where the preset puts it.
  const auto crop = clip_preview(p, of({"plain", "label"}), Field::crop(Edge::Left), 0.2);
  VideoProperties cropped;
  cropped.crop.left = 0.2;
  EXPECT_EQ(crop.at("plain"), cropped);
  EXPECT_EQ(crop.at("label").transform.position, title_presets::preset("caption")->position);
  EXPECT_NE(crop.at("label").transform.position, (Point{0.5, 0.5}));

  // Captions move together whatever is selected.
  const auto captions = clip_preview(p, of({"a"}), Field::CaptionPosition, 0.3);
  ASSERT_EQ(captions.size(), 2u);
  EXPECT_EQ(captions.at("c2").transform.position, (Point{0.5, 0.3}));
}

// A held slider finds its clips where they last stood; a snapshot that moved, removed or brought one back must
// still give what a fresh search gives.
TEST(LivePreviews, KeptSpotsFollowTheProjectAsItChanges) {
  Project p = held();
  ClipSpots spots;
  const Targets targets = of({"b", "a"});
  ASSERT_EQ(clip_preview(p, targets, Field::Opacity, 0.4, &spots).size(), 2u);
  ASSERT_EQ(spots.at.size(), 2u);

  const auto same_as_fresh = [&](const Project& project, const Targets& t, const char* label) {
    const auto kept = clip_preview(project, t, Field::Opacity, 0.4, &spots);
    EXPECT_EQ(kept, clip_preview(project, t, Field::Opacity, 0.4)) << label;
    return kept;
  };
  same_as_fresh(p, targets, "nothing changed");
  p.videoTracks[0].clips[1].video->transform.scale = 0.7;
  EXPECT_EQ(same_as_fresh(p, targets, "one changed where it stands").at(p.videoTracks[0].clips[1].id).transform.scale,
            0.7);

  std::swap(p.videoTracks[0].clips[0], p.videoTracks[0].clips[1]);
  p.videoTracks[0].clips[0].video->transform.scale = 0.9;
  EXPECT_EQ(same_as_fresh(p, targets, "two clips swapped").at("b").transform.scale, 0.9);

  Clip b = p.videoTracks[0].clips[0];
  p.videoTracks[0].clips.erase(p.videoTracks[0].clips.begin());
  EXPECT_EQ(same_as_fresh(p, targets, "one removed").size(), 1u);
  EXPECT_TRUE(spots.at.empty()) << "spots are kept only while every clip is found";

  p.videoTracks[1].clips.push_back(b);
  EXPECT_EQ(same_as_fresh(p, targets, "brought back on another track").size(), 2u);
  EXPECT_EQ(same_as_fresh(p, of({"a", "c1"}), "other targets").size(), 2u);
}

// A kept spot now holding a clip whose id differs from the kept one in a single byte sends the preview back to
// the walk, whatever the id's length and wherever the byte.
TEST(LivePreviews, KeptSpotsTellIdsApartByEveryByte) {
  for (const std::string id : {"abcdefg", "abcdefgh", "abcdefghijkl", "abcdefghijklmnop", "abcdefghijklmnopq"}) {
    for (const std::size_t at : {std::size_t{0}, id.size() / 2, id.size() - 1}) {
      std::string other = id;
      other[at] = '_';
      Project p = test_timeline::timeline({video(
          "v1", "Titles", RippleMode::cut, {placed(text_clip(id, 0, 2), 0.5), placed(text_clip(other, 2, 2), 0.7)})});
      ClipSpots spots;
      const Targets targets = of({id});
      ASSERT_EQ(clip_preview(p, targets, Field::Opacity, 0.4, &spots).at(id).transform.scale, 0.5);
      std::swap(p.videoTracks[0].clips[0].id, p.videoTracks[0].clips[1].id);
      const auto kept = clip_preview(p, targets, Field::Opacity, 0.4, &spots);
      EXPECT_EQ(kept, clip_preview(p, targets, Field::Opacity, 0.4)) << id << " differing at " << at;
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(kept.at(id).transform.scale, 0.7) << id << " differing at " << at;
    }
  }
}

TEST(LivePreviews, HoldPushesOnlyWhatItCanPreview) {
  const Project p = held();
  LiveVideoOverrides overrides;
  Hold hold{.before = 1.0, .targets = of({"a", "b"}), .field = Field::Opacity, .value = 0.25};
  EXPECT_TRUE(hold.preview(p, overrides));
  ASSERT_TRUE(overrides.video("b"));
  EXPECT_EQ(overrides.video("b")->opacity, 0.25);

  hold.targets = of({"gone"});
  EXPECT_FALSE(hold.preview(p, overrides)) << "targets that vanished mid-drag push nothing";

  hold.field = Field::item(LayoutSource::screen, Framing::BorderColour);
  hold.project = std::make_shared<const Project>(light(p));
  EXPECT_FALSE(hold.preview(p, overrides));
  hold.field = Field::Gain;
  EXPECT_FALSE(hold.preview(p, overrides));

  // A layout slider previews on the light copy; one whose edit is refused pushes nothing.
  hold.field = Field::Padding;
  hold.value = 0.1;
  EXPECT_TRUE(hold.preview(p, overrides));
  EXPECT_TRUE(overrides.look_scene());
  hold.value = 0.25;  // past the padding the canvas takes
  EXPECT_FALSE(hold.preview(p, overrides));
  hold.value = std::nan("");
  EXPECT_FALSE(hold.preview(p, overrides));
  hold.project.reset();
  hold.value = 0.1;
  EXPECT_FALSE(hold.preview(p, overrides)) << "no light copy, no look preview";

  // A snapshot arriving while held replaces only a copy the hold keeps.
  hold.follow(p);
  EXPECT_FALSE(hold.project);
}

// A held slider reuses what its last pointer move left, so every move must leave the overrides holding exactly
// what a fresh preview of that move gives: the same clips again, other clips, fewer and more, a changed project,
// another field, and overrides someone else wrote in between.
TEST(LivePreviews, HeldMovesLeaveWhatAFreshPreviewGives) {
  Project p = held();
  LiveVideoOverrides overrides;
  Hold hold{.before = 1.0, .targets = of({"b", "a"}), .field = Field::Opacity, .value = 0.25};
  const std::vector<std::string> ids = {"a", "b", "plain", "label", "c1", "c2", "voice", "gone", "x"};
  std::map<std::string, VideoProperties> fresh;
  const auto move = [&](const char* label) {
    fresh = clip_preview(p, hold.targets, hold.field, hold.value);
    ASSERT_TRUE(hold.preview(p, overrides)) << label;
    for (const std::string& id : ids) {
      const auto expected = fresh.find(id);
      EXPECT_EQ(overrides.video(id),
                expected == fresh.end() ? std::nullopt : std::optional<VideoProperties>(expected->second))
          << label << ": " << id;
    }
  };

  move("the first move");
  for (const double value : {0.5, 0.75, 0.1}) {
    hold.value = value;
    move("the same clips again");
  }
  p.videoTracks[0].clips[0].video->transform.scale = 0.3;
  move("a clip changed in the snapshot");
  std::swap(p.videoTracks[0].clips[0], p.videoTracks[0].clips[1]);
  move("two clips swapped places");
  hold.targets = of({"b", "plain"});
  for (int i = 0; i < 3; ++i) move("other clips");
  hold.targets = of({"a"});
  move("fewer clips");
  move("fewer clips again");
  hold.targets = of({"a", "b", "label", "a"});
  move("more clips, one asked twice");
  move("more clips again");
  overrides.set({{"x", VideoProperties{}}});
  move("after another writer");
  move("after another writer, again");
  hold.field = Field::GlowStrength;
  move("another field");
  hold.field = Field::CaptionPosition;
  move("the captions");
  move("the captions again");

  const std::map<std::string, VideoProperties> last = fresh;
  hold.field = Field::Opacity;
  hold.targets = of({"gone"});
  EXPECT_FALSE(hold.preview(p, overrides));
  for (const auto& [id, video] : last) EXPECT_EQ(overrides.video(id), video) << "nothing found leaves " << id;
}

// A screen recording and a camera take on their tracks, a title over them, and a canvas style: a look scene
// that lays out both panes, so the padding shows in it.
Project recorded() {
  Project p = test_timeline::timeline({
      video("s", "Screen", RippleMode::cut, {media_clip("screen", 0, 8, "med_s")}),
      video("c", "Camera", RippleMode::cut, {media_clip("camera", 0, 8)}),
      video("v1", "Titles", RippleMode::cut, {placed(text_clip("a", 0, 2), 0.5), text_clip("b", 2, 2)}),
  });
  p.media[0].hasVideo = true;
  MediaItem screen = MediaItem::with_id("med_s", "/media/s.mov", MediaKind::video, MediaRole::screen);
  screen.hasVideo = true;
  screen.width = 2560;
  screen.height = 1600;
  p.media.push_back(std::move(screen));
  ProjectLook look;
  look.canvas = CanvasStyle::suggested();
  p.look = std::move(look);
  return p;
}

// A held layout slider takes its last move's preview again, so every move must answer as a fresh preview of
// that move does, and leave the same look scene: new numbers, refused ones and the moves after them, another
// format, a snapshot with another style, without a look, or with an error of its own, and another field.
TEST(LivePreviews, HeldLayoutMovesLeaveWhatAFreshPreviewGives) {
  const Project p = recorded();
  LiveVideoOverrides overrides;
  Hold hold{.before = 0.06, .project = std::make_shared<const Project>(light(p)), .field = Field::Padding};
  std::optional<std::string> format;
  const auto move = [&](double value, const std::string& label) {
    hold.value = value;
    const std::optional<Project> previewed = look_preview(*hold.project, hold.targets, hold.field, value);
    LiveVideoOverrides fresh;
    if (previewed) fresh.set_look_scene(*previewed, format);
    const std::optional<LookScene> before = overrides.look_scene();
    EXPECT_EQ(hold.preview(p, overrides, format), previewed.has_value()) << label;
    EXPECT_EQ(overrides.look_scene(), previewed ? fresh.look_scene() : before) << label;
    return previewed.has_value();
  };

  ASSERT_TRUE(move(0.1, "the first move"));
  ASSERT_TRUE(overrides.look_scene());
  EXPECT_EQ(overrides.look_scene()->canvas.padding, 0.1);
  for (const double value : {0.12, 0.15, 0.0, 0.15, 0.2, 0.05}) move(value, "a new number " + std::to_string(value));
  // Refused numbers, each followed by one in range.
  for (const double value : {0.25, -0.01, 1e300, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    EXPECT_FALSE(move(value, "refused " + std::to_string(value)));
    EXPECT_TRUE(move(0.08, "after refusing " + std::to_string(value)));
  }
  format = "Vertical";
  move(0.09, "another format");
  format.reset();

  Project rounder = p;
  rounder.look->canvas->screen.cornerRadius = 0.3;
  rounder.look->canvas->padding = 0.02;
  hold.follow(rounder);
  EXPECT_TRUE(move(0.09, "a snapshot with another style, the same number"));
  EXPECT_EQ(overrides.look_scene()->canvas.screen.cornerRadius, 0.3);
  move(0.11, "that style again");

  Project bare = p;
  bare.look.reset();
  hold.follow(bare);
  EXPECT_TRUE(move(0.11, "a snapshot without a look"));
  move(0.13, "without a look, again");

  Project broken = p;
  broken.media.push_back(broken.media[0]);  // a second media item of the same id
  hold.follow(broken);
  for (const double value : {0.1, 0.12}) EXPECT_FALSE(move(value, "an error elsewhere in the project"));
  hold.follow(p);
  EXPECT_TRUE(move(0.12, "the error mended"));

  hold.field = Field::BubbleSize;
  move(0.3, "another field");
  hold.field = Field::Padding;
  move(0.14, "back to the padding");
  move(0.16, "the padding again");
}

TEST(LivePreviews, LightCopyKeepsWhatALookPreviewDraws) {
  const Project p = held();
  const Project copy = light(p);
  EXPECT_EQ(copy.id, p.id);
  EXPECT_EQ(copy.media, p.media);
  ASSERT_EQ(copy.videoTracks.size(), 2u);
  ASSERT_EQ(copy.videoTracks[0].clips.size(), 1u);
  EXPECT_EQ(copy.videoTracks[0].clips[0].id, "a");
  EXPECT_TRUE(copy.videoTracks[1].transitions.empty());
  EXPECT_TRUE(copy.audioTracks.empty());
  EXPECT_TRUE(copy.metadata.empty());
}

TEST(LivePreviews, ReleaseCommitsOnlyWhatMoved) {
  Hold slider{.before = 0.5, .value = 0.5 + 1e-13};
  EXPECT_FALSE(slider.moved());
  slider.value = 0.6;
  EXPECT_TRUE(slider.moved());
  Hold puck{.point = std::pair{120.0, 0.3}, .start = std::pair{120.0, 0.3}};
  EXPECT_FALSE(puck.moved());
  puck.point->second = 0.31;
  EXPECT_TRUE(puck.moved());
}

}  // namespace
}  // namespace corvelin::app::inspector::live::previews_test
