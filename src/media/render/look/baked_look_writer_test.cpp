/*
 * Checks the bake writer on small clips and projects built in memory, comparing whole effect
 * lists, keyframe paths and tracks instead of single values, so that anything extra left on a clip
 * fails too. The first tests follow write from one fixed pose to moving ones, and to clips that
 * bring their own opacity or effects. The later ones take the thinning, blending and distance
 * functions by themselves, and last the cut of a project to a range.
 */
#include "media/render/look/baked_look_writer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;
using look_baker::ParamSamples;

const Time kFrame = FrameRate{30, 1}.frame_duration();

// Sets only the left and top crop, so the right and bottom sides show that they stay 0. Border and
// shadow are above 0, which makes write add both effects.
LookBakerPose framed() {
  LookBakerPose p;
  p.crop_left = 0.1;
  p.crop_top = 0.05;
  p.position = Point{0.3, 0.4};
  p.scale = 0.6;
  p.opacity = 0.9;
  p.corner_radius = 24;
  p.border_colour = RGBA{0.5, 0.6, 0.7, 0.65};
  p.border_width = 10.8;
  p.shadow_blur = 12;
  p.shadow_distance = 4;
  p.shadow_opacity = 27.5;
  return p;
}

// One pose a frame from the clip's start, the n-th made by `at`.
template <class F>
LookBakerPoses poses_of(const Clip& clip, int count, F at) {
  LookBakerPoses poses;
  // The times are on the timeline, as write expects; it takes the clip's start off again.
  for (int i = 0; i < count; ++i) poses.emplace_back(clip.start + Time{i * kFrame.flicks}, at(i));
  return poses;
}

// Joins id and type in list order, so comparing the result checks the order of the effects as
// well.
std::vector<std::string> effects_of(const Clip& clip) {
  std::vector<std::string> out;
  for (const Effect& e : clip.video->effects) out.push_back(e.id + " " + e.type);
  return out;
}

// The expected lists are in alphabetical order, the order in which the paths come out here.
std::vector<std::string> paths_of(const Clip& clip) {
  std::vector<std::string> out;
  for (const auto& [path, keyframes] : clip.keyframes) out.push_back(path);
  return out;
}

TEST(BakedLookWriter, OnePoseGivesStaticPlacementAndEffects) {
  Clip clip = media_clip("clip_a1", 2, 1);
  // The preset and the rotation are there to be cleared; without them the checks below would pass
  // on a clip that was never touched.
  clip.video = VideoProperties{};
  clip.video->layoutPreset = "pipRight";
  clip.video->transform.rotation = 30;
  const LookBakerPose pose = framed();
  // A single pose can't differ from itself, so there is nothing to keyframe and the count is 0.
  EXPECT_EQ(look_baker::write({{sec(2), pose}}, clip, LayoutSource::camera), 0u);
  EXPECT_TRUE(clip.keyframes.empty());
  const VideoProperties& v = *clip.video;
  EXPECT_EQ(v.transform, (Transform{Point{0.3, 0.4}, 0.6, 0}));
  EXPECT_EQ(v.crop, (Crop{0.1, 0.05, 0, 0}));
  EXPECT_EQ(v.opacity, 0.9);
  EXPECT_FALSE(v.layoutPreset);
  // Asserted, not just expected, because the lines below index three effects.
  ASSERT_EQ(effects_of(clip), (std::vector<std::string>{"fx_bake_a1_corners roundedCorners", "fx_bake_a1_border border",
                                                        "fx_bake_a1_shadow dropShadow"}));
  EXPECT_EQ(v.effects[0].params, (std::map<std::string, ParamValue>{{"radius", ParamValue::number(24)}}));
  EXPECT_EQ(v.effects[1].params, (std::map<std::string, ParamValue>{{"width", ParamValue::number(10.8)},
                                                                    {"color", ParamValue::color(pose.border_colour)},
                                                                    {"inside", ParamValue::boolean(true)}}));
  EXPECT_EQ(v.effects[2].params, (std::map<std::string, ParamValue>{{"distance", ParamValue::number(4)},
                                                                    {"angle", ParamValue::number(90)},
                                                                    {"blur", ParamValue::number(12)},
                                                                    {"opacity", ParamValue::number(27.5)}}));
  EXPECT_TRUE(v.effects[0].enabled && v.effects[1].enabled && v.effects[2].enabled);

  // Without a border or a shadow in any pose only the corners are added.
  Clip plain = media_clip("clip_b", 0, 1);
  // The default pose has no border width or shadow opacity, yet the corners are added, as they are
  // for any clip with a source.
  EXPECT_EQ(look_baker::write({{Time{}, LookBakerPose{}}}, plain, LayoutSource::screen), 0u);
  EXPECT_EQ(effects_of(plain), (std::vector<std::string>{"fx_bake_b_corners roundedCorners"}));

  // No poses: nothing to place the clip by, so it stays as it was.
  Clip untouched = media_clip("clip_c", 0, 1);
  untouched.video = VideoProperties{};
  untouched.video->layoutPreset = "pipRight";
  // The preset would be reset by any write that got past the check for empty poses, so comparing
  // the whole clip shows that it stopped there.
  const Clip before = untouched;
  EXPECT_EQ(look_baker::write({}, untouched, LayoutSource::camera), 0u);
  EXPECT_EQ(untouched, before);
}

// "clip_take_clip_2" loses its first prefix to become "take_clip_2", then the inner one to become
// "take_2". "clip_clip_" loses everything, which leaves two underscores in a row in the id.
TEST(BakedLookWriter, EffectIdsDropEveryClipPrefix) {
  const struct {
    const char* id;
    const char* corners;
  } cases[] = {
      {"clip_a1", "fx_bake_a1_corners"},
      {"clip_take_clip_2", "fx_bake_take_2_corners"},
      {"shot7", "fx_bake_shot7_corners"},
      {"clip_clip_", "fx_bake__corners"},
  };
  for (const auto& c : cases) {
    Clip clip = media_clip(c.id, 0, 1);
    look_baker::write({{Time{}, LookBakerPose{}}}, clip, LayoutSource::screen);
    EXPECT_EQ(clip.video->effects.at(0).id, c.corners) << c.id;
  }
}

TEST(BakedLookWriter, ChangingSettingsBecomeReducedLinearKeyframes) {
  // The pane slides right over four frames, then holds; its border grows while its colour changes.
  Clip clip = media_clip("clip_s", 1, 1);
  // The clip starts at 1 s, so keyframe times that weren't made relative to it would show. x runs
  // 0.3, 0.4, 0.5, 0.6, 0.7 and then stays at 0.7 to frame 7.
  const LookBakerPoses poses = poses_of(clip, 8, [](int i) {
    LookBakerPose p = framed();
    p.position.x = 0.3 + 0.1 * std::min(i, 4);
    p.border_width = 10 + i;
    p.border_colour.r = 0.1 * i;
    return p;
  });
  // Three keyframes for the position and two for the width. Frame 4 is kept because the line from
  // frame 0 to frame 5 passes through 0.62 there, not 0.7. The width rises by 1 a frame, so its
  // two ends are enough.
  EXPECT_EQ(look_baker::write(poses, clip, LayoutSource::screen), 5u);
  EXPECT_EQ(paths_of(clip),
            (std::vector<std::string>{"video.effects.fx_bake_s_border.width", "video.transform.position"}));
  // Times from the clip's start, as keyframes store them.
  const auto frame = [](int n) { return Time{n * kFrame.flicks}; };
  const std::vector<Keyframe>& moves = clip.keyframes.at("video.transform.position");
  ASSERT_EQ(moves.size(), 3u);  // the start, the corner, the end
  EXPECT_EQ(moves[1].time, frame(4));
  EXPECT_EQ(moves[2].time, frame(7));
  EXPECT_EQ(moves[1].interpolation, Interpolation::linear);
  // Compared with a margin because 0.7 is reached by floating-point sums.
  EXPECT_NEAR(moves[1].value.as_point()->x, 0.7, 1e-12);
  const std::vector<Keyframe>& widths = clip.keyframes.at("video.effects.fx_bake_s_border.width");
  EXPECT_EQ(widths, (std::vector<Keyframe>{{frame(0), ParamValue::number(10), Interpolation::linear},
                                           {frame(7), ParamValue::number(17), Interpolation::linear}}));
  // The colour is the first pose's alone.
  EXPECT_EQ(clip.video->effects[1].params.at("color"), ParamValue::color(poses[0].second.border_colour));
}

TEST(BakedLookWriter, TheClipsOwnOpacityKeyframesWin) {
  Clip clip = media_clip("clip_o", 0, 1);
  clip.video = VideoProperties{};
  clip.video->opacity = 0.4;
  // The easing differs from the linear one the bake writes, so a replaced track couldn't pass for
  // the original.
  const std::vector<Keyframe> own{{Time{}, ParamValue::number(0), Interpolation::easeIn},
                                  {sec(0.5), ParamValue::number(1), Interpolation::easeIn}};
  clip.keyframes["video.opacity"] = own;
  // Opacity goes 1, 0, 1, a change that would be written if the clip had no opacity track of its
  // own.
  const LookBakerPoses poses = poses_of(clip, 3, [](int i) {
    LookBakerPose p;
    p.opacity = i == 1 ? 0 : 1;
    return p;
  });
  // Opacity is the only setting that changes, so leaving it alone means no keyframes at all.
  EXPECT_EQ(look_baker::write(poses, clip, LayoutSource::camera), 0u);
  EXPECT_EQ(clip.video->opacity, 0.4);
  EXPECT_EQ(clip.keyframes.at("video.opacity"), own);

  // Without keyframes of its own the bake's opacity is written.
  Clip bare = media_clip("clip_p", 0, 1);
  // All three samples stay: the line from the first to the last is 1 throughout, and the middle
  // one is 0.
  EXPECT_EQ(look_baker::write(poses, bare, LayoutSource::camera), 3u);
  EXPECT_EQ(bare.video->opacity, 1);
  EXPECT_EQ(bare.keyframes.at("video.opacity").size(), 3u);
}

// The transform and crop keyframes go in both cases, and so does the video path of fx_gone, an
// effect the clip doesn't have. The audio path with the same id stays, as only video paths are
// checked. The radius track of fx_round goes only with its effect, on the pane clip.
TEST(BakedLookWriter, StyleEffectsAreReplacedOnlyOnPaneClips) {
  Clip clip = media_clip("clip_z", 0, 1);
  clip.video = VideoProperties{};
  // One style effect is disabled, to show that it is replaced all the same, and a colour grade
  // sits between the two to show that other types stay.
  clip.video->effects = {Effect{"fx_round", "roundedCorners", true, {}}, Effect{"fx_grade", "colorGrade", true, {}},
                         Effect{"fx_edge", "border", false, {}}};
  const Keyframe k{Time{}, ParamValue::number(1), Interpolation::linear};
  clip.keyframes = {{"video.effects.fx_round.radius", {k}},
                    {"video.effects.fx_grade.exposure", {k}},
                    {"video.effects.fx_gone.amount", {k}},
                    {"video.transform.rotation", {k}},
                    {"video.crop.left", {k}},
                    {"video.effects.fx_grade.curve.x", {k}},
                    {"audio.effects.fx_gone.gainDB", {k}}};
  const struct {
    const char* name;
    std::optional<LayoutSource> source;
    std::vector<std::string> effects;
    std::vector<std::string> paths;
  } cases[] = {
      {"a pane clip",
       LayoutSource::screen,
       {"fx_grade colorGrade", "fx_bake_z_corners roundedCorners"},
       {"audio.effects.fx_gone.gainDB", "video.effects.fx_grade.curve.x", "video.effects.fx_grade.exposure"}},
      {"a zoomed clip",
       std::nullopt,
       {"fx_round roundedCorners", "fx_grade colorGrade", "fx_edge border"},
       {"audio.effects.fx_gone.gainDB", "video.effects.fx_grade.curve.x", "video.effects.fx_grade.exposure",
        "video.effects.fx_round.radius"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, since write changes the clip it is given.
    Clip written = clip;
    look_baker::write({{Time{}, LookBakerPose{}}}, written, c.source);
    EXPECT_EQ(effects_of(written), c.effects);
    EXPECT_EQ(paths_of(written), c.paths);
  }
}

// Builds samples from pairs of seconds and value.
ParamSamples numbers(const std::vector<std::pair<double, double>>& points) {
  ParamSamples out;
  for (const auto& [t, v] : points) out.emplace_back(sec(t), ParamValue::number(v));
  return out;
}

// In the step, both samples beside the jump stay, since the lines past them give 0.5 where the
// values are 0 and 1. With equal times the middle sample is compared with the kept value 0, not
// with a line, and its 1 is kept.
TEST(BakedLookWriter, SimplifiedKeepsOnlyWhatALineNeeds) {
  const struct {
    const char* name;
    ParamSamples samples;
    ParamSamples kept;
  } cases[] = {
      {"a straight ramp", numbers({{0, 0}, {1, 1}, {2, 2}, {3, 3}}), numbers({{0, 0}, {3, 3}})},
      {"a hold, then a ramp", numbers({{0, 5}, {1, 5}, {2, 5}, {3, 6}, {4, 7}}), numbers({{0, 5}, {2, 5}, {4, 7}})},
      {"a step", numbers({{0, 0}, {1, 0}, {2, 1}, {3, 1}}), numbers({{0, 0}, {1, 0}, {2, 1}, {3, 1}})},
      {"off the line by less than 1e-7", numbers({{0, 0}, {1, 1 + 5e-8}, {2, 2}}), numbers({{0, 0}, {2, 2}})},
      {"two samples", numbers({{0, 0}, {1, 0}}), numbers({{0, 0}, {1, 0}})},
      {"equal times", numbers({{0, 0}, {0, 1}, {0, 1}}), numbers({{0, 0}, {0, 1}, {0, 1}})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(look_baker::simplified(c.samples, look_baker::number_distance), c.kept) << c.name;
  }

  const auto point = [](double t, double x, double y) { return std::pair{sec(t), ParamValue::point(Point{x, y})}; };
  // The sample at 1 s is halfway and goes. At 2 s the line from the first point to the last gives
  // (0.67, 2): y fits but x is off by 0.33, which is enough to keep it.
  EXPECT_EQ(look_baker::simplified({point(0, 0, 0), point(1, 0.5, 1), point(2, 1, 2), point(3, 1, 3)},
                                   look_baker::point_distance),
            (ParamSamples{point(0, 0, 0), point(2, 1, 2), point(3, 1, 3)}));
}

TEST(BakedLookWriter, LerpAndDistances) {
  const ParamValue one = ParamValue::number(1);
  const ParamValue three = ParamValue::number(3);
  const ParamValue p = ParamValue::point(Point{0, 2});
  const ParamValue q = ParamValue::point(Point{4, 0});
  const ParamValue red = ParamValue::color(RGBA{1, 0, 0, 1});
  const ParamValue blue = ParamValue::color(RGBA{0, 0, 1, 1});
  const struct {
    ParamValue a;
    ParamValue b;
    double x;
    ParamValue expected;
  } cases[] = {
      {one, three, 0.25, ParamValue::number(1.5)},
      {p, q, 0.5, ParamValue::point(Point{2, 1})},
      {one, p, 0.49, one},
      {one, p, 0.5, p},
      {red, blue, 0.4, red},
      {red, blue, 0.6, blue},
      {ParamValue::boolean(false), ParamValue::boolean(true), 0.5, ParamValue::boolean(true)},
  };
  // Numbers and points blend, so 1 to 3 at 0.25 gives 1.5. Colours, booleans and mixed pairs
  // switch from a to b, and exactly 0.5 already gives b.
  for (const auto& c : cases) EXPECT_EQ(look_baker::lerp(c.a, c.b, c.x), c.expected);

  EXPECT_EQ(look_baker::number_distance(one, three), 2);
  EXPECT_EQ(look_baker::number_distance(three, red), 3);  // no number counts as 0
  // The components differ by 4 and 2, and the larger counts.
  EXPECT_EQ(look_baker::point_distance(p, q), 4);
  // A point against a number gives 0, so such a pair reads as no change.
  EXPECT_EQ(look_baker::point_distance(p, one), 0);
}

TEST(BakedLookWriter, TrimmedKeepsWhatOverlapsTheRange) {
  Project p = timeline({video("v1", "Screen", RippleMode::cut,
                              {media_clip("before", 0, 2, "med_a"), media_clip("across", 2, 6, "med_a")}),
                        video("v2", "Camera", RippleMode::cut, {media_clip("locked", 1, 8, "med_b")}),
                        audio("a1", "Mic", RippleMode::cut, {media_clip("after", 6, 2, "med_c")}),
                        layout_track("l1", RippleMode::cut, {region_clip("r", 0, 10)})});
  // Locked, so it can't be cut, yet it overlaps the range and has to stay whole.
  p.videoTracks[1].locked = true;
  // Each item has its own reason to stay or go: med_a and med_b are used by clips that remain,
  // med_c only by a clip after the range, med_d by nothing, and med_e by nothing either but with
  // the image role.
  p.media = {MediaItem::with_id("med_a", "/m/a.mov", MediaKind::video, MediaRole::screen),
             MediaItem::with_id("med_b", "/m/b.mov", MediaKind::video, MediaRole::camera),
             MediaItem::with_id("med_c", "/m/c.wav", MediaKind::audio, MediaRole::other),
             MediaItem::with_id("med_d", "/m/d.mov", MediaKind::video, MediaRole::broll),
             MediaItem::with_id("med_e", "/m/e.png", MediaKind::image, MediaRole::image)};
  for (MediaItem& m : p.media) (m.kind == MediaKind::audio ? m.hasAudio : m.hasVideo) = true;
  // Two markers sit exactly on the ends and two just 0.01 s outside, to pin down that both ends
  // belong to the range.
  p.markers = {marker("m_start", 2), marker("m_inside", 3), marker("m_end", 5), marker("m_late", 5.01),
               marker("m_early", 1.99)};

  // The Layout track, which the blade refuses, doesn't stop the other tracks being cut.
  const Project cut = look_baker::trimmed(p, sec(2), sec(3));
  ASSERT_EQ(cut.videoTracks[0].clips.size(), 1u);  // "before" ends at the start; "across" is cut at 5
  // The left piece of a cut keeps the clip's id; the piece from 5 to 8 s is dropped.
  EXPECT_EQ(cut.videoTracks[0].clips[0].id, "across");
  EXPECT_EQ(spans(cut.videoTracks[0]), "across 2-5");
  EXPECT_EQ(spans(cut.videoTracks[1]), "locked 1-9");  // the blade skips a locked track
  EXPECT_TRUE(cut.audioTracks[0].clips.empty());
  // The region isn't cut either, but it overlaps the range and is kept at full length.
  EXPECT_EQ(spans(cut.lookTracks[0]), "r 0-10");
  std::vector<std::string> media;
  for (const MediaItem& m : cut.media) media.push_back(m.id);
  EXPECT_EQ(media, (std::vector<std::string>{"med_a", "med_b", "med_e"}));
  EXPECT_EQ(marker_spans(cut), "m_start 2+0, m_inside 3+0, m_end 5+0");
  EXPECT_EQ(cut.settings, p.settings);
}

}  // namespace
}  // namespace corvelin
