/*
 * Exercises the framing commands on one project whose clips cover the cases they branch on:
 * probed, unprobed and zero-sized media, a title, sound, a locked track and a layout region.
 * framing() rebuilds that project, a test sets overrides or lanes directly on its clips where
 * needed, calls a command and compares stored transforms, lanes and error texts. Times given to
 * zoom_to_region are project times, while stored keyframes count from the clip's start, so for cv
 * the two differ by 1 s. Expected scales and positions follow from the canvas and media sizes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/editing/edit_operations.h"
#include "core/framing/clip_framing.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

MediaItem probed(std::string id, MediaRole role, std::optional<std::int64_t> w, std::optional<std::int64_t> h) {
  MediaItem m = MediaItem::with_id(id, "/media/" + id + ".mov", MediaKind::video, role);
  m.width = w;
  m.height = h;
  return m;
}

// A 1920 x 1080 canvas; "cv" (1 s to 7 s) and "cs" show probed 1920 x 1080 media (camera, screen); "cu"
// unprobed media, "c0" media of no size, "ct" a title; "ca" is sound, "cl" on a locked track.
Project framing() {
  Track locked = video("vl", "Locked", RippleMode::off, {media_clip("cl", 0, 2, "med_cam")});
  locked.locked = true;
  // cv begins at 1 s so that a mix-up of project and clip time shows in the results. Tests index
  // this track directly: clips 0, 1 and 2 are cv, cs and cu.
  Project p = timeline({
      video("v1", "Screen", RippleMode::cut,
            {media_clip("cv", 1, 6, "med_cam"), media_clip("cs", 7, 2, "med_scr"), media_clip("cu", 9, 2, "med_u"),
             media_clip("c0", 11, 2, "med_0"), text_clip("ct", 13, 2)}),
      locked,
      audio("a1", "Mic", RippleMode::cut, {media_clip("ca", 0, 4, "med_cam")}),
      layout_track("lay", RippleMode::cut, {region_clip("r1", 0, 4)}),
  });
  p.settings.width = 1920;
  p.settings.height = 1080;
  p.media = {probed("med_cam", MediaRole::camera, 1920, 1080), probed("med_scr", MediaRole::screen, 1920, 1080),
             probed("med_u", MediaRole::broll, std::nullopt, std::nullopt), probed("med_0", MediaRole::broll, 0, 0)};
  p.settings.alternateFormats = {OutputFormat::portrait(), OutputFormat{"square", "Square", 1080, 1080},
                                 OutputFormat{"flat", "Flat", 0, 1920}};
  return p;
}

Keyframe framing_kf(double seconds, ParamValue value, Interpolation i = Interpolation::easeInOut) {
  return Keyframe{sec(seconds), std::move(value), i};
}

// ca and cl come with a rectangle of zero width, so their own errors show that track kind and lock
// are judged before the rectangle. The media check comes after the rectangle, and the time span,
// which depends on the clip, is checked last.
TEST(ZoomToRegion, RefusalsInOrder) {
  struct Case {
    const char* clip;
    Rect rect;
    std::optional<double> at;
    const char* result;
  };
  const char* outside = "Invalid edit: the zoom rectangle must sit inside the frame (0...1)";
  // The far edge may pass 1 by up to 0.0001: 0.5 + 0.50005 is accepted, 0.5 + 0.5002 is not. With
  // the default half second, a zoom at 6.6 s covers 5.6 s to 6.1 s of a 6 s clip and fails, one at
  // 6.5 s ends at 6 s and passes, and one at 0.9 s would start before the clip.
  const Case cases[] = {
      {"cv", {0.5, 0.5, 0.5, 0.5}, std::nullopt, "ok"},
      {"cv", {0.5, 0, 0.50005, 0.5}, std::nullopt, "ok"},  // within the tolerance at the far edge
      {"cv", {0.5, 0, 0.5002, 0.5}, std::nullopt, outside},
      {"cv", {0, 0.6, 0.5, 0.5}, std::nullopt, outside},
      {"cv", {0.2, 0.2, 0, 0.5}, std::nullopt, outside},
      {"cv", {-0.1, 0, 0.5, 0.5}, std::nullopt, outside},
      {"ca", {0.2, 0.2, 0, 0.5}, std::nullopt, "Invalid edit: clip ca isn't on a video track"},
      {"cl", {0.2, 0.2, 0, 0.5}, std::nullopt, "Locked: track \"Locked\" is locked"},
      {"r1",
       {0, 0, 1, 1},
       std::nullopt,
       "Invalid edit: r1 is a layout region: change it with setLayoutRegion or removeLayoutRegion"},
      {"zz", {0, 0, 1, 1}, std::nullopt, "Not found: clip zz"},
      {"ct", {0, 0, 0.5, 0.5}, std::nullopt, "Invalid edit: clip ct needs probed media (width and height) to zoom"},
      {"cu", {0, 0, 0.5, 0.5}, std::nullopt, "Invalid edit: clip cu needs probed media (width and height) to zoom"},
      {"c0", {0, 0, 0.5, 0.5}, std::nullopt, "Invalid edit: clip c0 needs probed media (width and height) to zoom"},
      {"cv", {0, 0, 0.5, 0.5}, 6.6, "Invalid edit: the zoom has to happen inside clip cv (00:01.000 to 00:07.000)"},
      {"cv", {0, 0, 0.5, 0.5}, 0.9, "Invalid edit: the zoom has to happen inside clip cv (00:01.000 to 00:07.000)"},
      {"cv", {0, 0, 0.5, 0.5}, 6.5, "ok"},  // ends exactly at the clip's end
  };
  for (const Case& c : cases) {
    Project p = framing();
    const Project before = p;
    EditContext context = EditContext::seeded(1);
    std::optional<Time> at;
    if (c.at) at = sec(*c.at);
    const EditResult r = editing::zoom_to_region(p, {c.clip, c.rect, at, std::nullopt}, context);
    EXPECT_EQ(outcome(r), c.result) << c.clip << " " << c.rect.x << " " << c.rect.width;
    if (!r) {
      EXPECT_EQ(p, before);
    }
  }
}

TEST(ZoomToRegion, StaticReplacesTheFramingAndItsLanes) {
  Project p = framing();
  Clip& clip = p.videoTracks[0].clips[0];
  clip.video = VideoProperties{};
  clip.video->transform.rotation = 12;
  clip.video->layoutPreset = "pipRight";
  // Position and scale lanes have to go, or they would go on driving the two values that the
  // static zoom sets. The rotation lane is left, as the zoom does not choose a rotation.
  clip.keyframes = {{"video.transform.position", {framing_kf(0, ParamValue::point({0.1, 0.1}))}},
                    {"video.transform.scale", {framing_kf(0, ParamValue::number(3))}},
                    {"video.transform.rotation", {framing_kf(0, ParamValue::number(4))}}};
  EditContext context = EditContext::seeded(1);
  ASSERT_TRUE(editing::zoom_to_region(p, {"cv", {0.25, 0.25, 0.5, 0.5}, std::nullopt, std::nullopt}, context));
  const Clip& after = *p.clip("cv");
  EXPECT_EQ(after.video->transform, (Transform{{0.5, 0.5}, 2, 12}));
  EXPECT_FALSE(after.video->layoutPreset);
  EXPECT_EQ(after.keyframes.size(), 1u);
  EXPECT_TRUE(after.keyframes.contains("video.transform.rotation"));
}

TEST(ZoomToRegion, EasedZoomWritesItsSpanAndKeepsTheRest) {
  const ParamValue one = ParamValue::number(1);
  const ParamValue two = ParamValue::number(2);
  const ParamValue centre = ParamValue::point({0.5, 0.5});
  // The top left quarter has its centre at 0.25, a quarter frame from the middle. At scale 2 that
  // distance becomes 0.5, so the picture's own centre moves from 0.5 to 1 on both axes.
  const ParamValue corner = ParamValue::point({1, 1});
  const Rect top_left{0, 0, 0.5, 0.5};

  // At the clip's start, no duration: no hold keyframe.
  Project p = framing();
  EditContext context = EditContext::seeded(1);
  // Project time 1 s is clip time 0. There is nothing before it to hold, so each lane gets just
  // the start and the end half a second later.
  ASSERT_TRUE(editing::zoom_to_region(p, {"cv", top_left, sec(1), std::nullopt}, context));
  EXPECT_EQ(p.clip("cv")->keyframes.at("video.transform.scale"),
            (std::vector<Keyframe>{framing_kf(0, one), framing_kf(0.5, two)}));
  EXPECT_EQ(p.clip("cv")->keyframes.at("video.transform.position"),
            (std::vector<Keyframe>{framing_kf(0, centre), framing_kf(0.5, corner)}));
  EXPECT_EQ(p.clip("cv")->video->transform, Transform{});  // the static framing stays

  // Two seconds into a clip without lanes: held from the start.
  p = framing();
  p.videoTracks[0].clips[0].video = VideoProperties{};
  p.videoTracks[0].clips[0].video->layoutPreset = "full";
  // 3 s in the project is 2 s in the clip, so the move runs from 2 to 2.5. The hold at 0 keeps the
  // picture at scale 1 until the move begins.
  ASSERT_TRUE(editing::zoom_to_region(p, {"cv", top_left, sec(3), std::nullopt}, context));
  EXPECT_EQ(p.clip("cv")->keyframes.at("video.transform.scale"),
            (std::vector<Keyframe>{framing_kf(0, one, Interpolation::hold), framing_kf(2, one), framing_kf(2.5, two)}));
  EXPECT_FALSE(p.clip("cv")->video->layoutPreset);

  // Again over the same span with a longer duration: the span's keyframes are replaced, the hold and a
  // keyframe after the span stay, and no second hold is added. The move starts from the value the clip
  // shows at 2 s.
  p.videoTracks[0].clips[0].keyframes.at("video.transform.scale").push_back(framing_kf(5, ParamValue::number(7)));
  // The span is now 2 to 3, both ends included, which takes out the keyframes at 2 and 2.5 and
  // leaves those at 0 and 5. The lane is not empty after that, so no hold is added.
  ASSERT_TRUE(editing::zoom_to_region(p, {"cv", {0.25, 0.25, 0.5, 0.5}, sec(3), sec(1)}, context));
  EXPECT_EQ(p.clip("cv")->keyframes.at("video.transform.scale"),
            (std::vector<Keyframe>{framing_kf(0, one, Interpolation::hold), framing_kf(2, one), framing_kf(3, two),
                                   framing_kf(5, ParamValue::number(7))}));
  EXPECT_EQ(p.clip("cv")->keyframes.at("video.transform.position"),
            (std::vector<Keyframe>{framing_kf(0, centre, Interpolation::hold), framing_kf(2, centre),
                                   framing_kf(3, centre)}));
}

// Amounts outside 1 to 3 are refused even for the missing clip zz, so the amount is checked before
// the lookup. Sound clips are skipped without an error, and a call that counts no video clip, as
// with ca alone or an empty list, is refused at the end.
TEST(AddMotion, AmountCheckComesFirstAndOnlyVideoClipsMove) {
  struct Case {
    std::vector<std::string> clips;
    std::optional<double> amount;
    const char* result;
  };
  const char* amount = "Invalid edit: amount is how much bigger the zoom gets, from 1 to 3 (1.12 is gentle)";
  const char* none = "Invalid edit: none of those clips are on a video track";
  const Case cases[] = {
      {{"zz"}, 0.5, amount},
      {{"zz"}, 3.5, amount},
      {{"cv"}, 1, "ok"},
      {{"cv"}, 3, "ok"},
      {{"ca"}, std::nullopt, none},
      {{}, std::nullopt, none},
      {{"ca", "cv"}, std::nullopt, "ok"},
      {{"cv", "zz"}, std::nullopt, "Not found: clip zz"},
      {{"cl"}, std::nullopt, "Locked: track \"Locked\" is locked"},
  };
  for (const Case& c : cases) {
    Project p = framing();
    EditContext context = EditContext::seeded(1);
    EXPECT_EQ(outcome(editing::add_motion(p, {c.clips, MotionStyle::zoomIn, c.amount}, context)), c.result);
  }

  Project p = framing();
  EditContext context = EditContext::seeded(1);
  ASSERT_TRUE(editing::add_motion(p, {{"ca", "cv"}, MotionStyle::zoomIn, std::nullopt}, context));
  const Clip& cv = *p.clip("cv");
  // The move spans the whole clip in clip time, 0 to 6, not the project's 1 to 7. The default
  // amount 1.12 multiplies the clip's current scale of 1.
  EXPECT_EQ(cv.keyframes.at("video.transform.scale"),
            (std::vector<Keyframe>{framing_kf(0, ParamValue::number(1), Interpolation::linear),
                                   framing_kf(6, ParamValue::number(1.12), Interpolation::linear)}));
  EXPECT_EQ(cv.keyframes.at("video.transform.position").size(), 2u);
  EXPECT_FALSE(cv.video);  // the picture settings themselves are not touched
  EXPECT_TRUE(p.clip("ca")->keyframes.empty());
}

TEST(AddMotion, PansAcrossTheMediaAndNeverStoreNaN) {
  Project p = framing();
  EditContext context = EditContext::seeded(1);
  ASSERT_TRUE(editing::add_motion(p, {{"cv", "c0", "ct"}, MotionStyle::panLeft, 1.2}, context));
  const auto& lane = p.clip("cv")->keyframes.at("video.transform.position");
  // At scale 1.2 a picture that fits the canvas reaches 0.1 past each side. The pan uses 0.08 of
  // that either way, from 0.58 to 0.42, so no edge enters the frame.
  EXPECT_NEAR(lane[0].value.as_point()->x, 0.58, 1e-12);
  EXPECT_NEAR(lane[1].value.as_point()->x, 0.42, 1e-12);
  // Media of no size, and a title, fall back to the canvas: the same pan.
  for (const char* id : {"c0", "ct"}) {
    const auto& other = p.clip(id)->keyframes.at("video.transform.position");
    EXPECT_EQ(other[0].value, lane[0].value) << id;
    EXPECT_EQ(other[1].value, lane[1].value) << id;
  }

  // A canvas of no size leaves no slack: the pan grows the picture but does not move it.
  p = framing();
  p.settings.width = 0;
  p.settings.height = 0;
  ASSERT_TRUE(editing::add_motion(p, {{"cu"}, MotionStyle::panUp, 1.2}, context));
  // NaN is unequal to itself, so comparing with 0.5 also rules out the result of a division by the
  // zero size.
  for (const Keyframe& k : p.clip("cu")->keyframes.at("video.transform.position"))
    EXPECT_EQ(*k.value.as_point(), (Point{0.5, 0.5}));
}

TEST(ApplyLayout, DrawsTwoEffectIdsPerVideoClipAndClearsTransformLanes) {
  // Returns the context along with the project so that the ids drawn can be checked. EXPECT_TRUE
  // is needed here, as ASSERT_TRUE returns without a value and would not compile in a lambda that
  // returns one.
  auto run = [](std::uint64_t seed) {
    Project p = framing();
    p.videoTracks[0].clips[0].keyframes = {{"video.transform.rotation", {framing_kf(0, ParamValue::number(4))}},
                                           {"video.opacity", {framing_kf(0, ParamValue::number(1))}}};
    EditContext context = EditContext::seeded(seed);
    EXPECT_TRUE(editing::apply_layout(p, {{"cv", "ca", "cs"}, LayoutPreset::pipRight}, context));
    return std::pair{p, context};
  };
  const auto [p, context] = run(7);
  const auto [again, context_again] = run(7);
  EXPECT_EQ(p, again);

  EditContext draws = EditContext::seeded(7);
  // cv draws ids 0 and 1 and cs draws 2 and 3. ca is skipped before the draw, so it uses up none,
  // and the equal generator states below prove that exactly four were drawn.
  std::vector<std::string> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(draws.make_id("fx"));
  EXPECT_EQ(context.id_state, draws.id_state);
  const Clip& cv = *p.clip("cv");
  ASSERT_EQ(cv.video->effects.size(), 2u);
  // The shadow's id is drawn first, but the corners come first in the effect list, so the indexes
  // cross.
  EXPECT_EQ(cv.video->effects[0], layout_preset_pip_corners(ids[1]));
  EXPECT_EQ(cv.video->effects[1], layout_preset_pip_shadow(ids[0]));
  EXPECT_EQ(p.clip("cs")->video->effects[1].id, ids[2]);
  EXPECT_EQ(cv.video->layoutPreset, "pipRight");
  EXPECT_EQ(cv.keyframes.size(), 1u);  // only the opacity lane is left
  EXPECT_FALSE(p.clip("ca")->video);
  EXPECT_TRUE(context.created_ids.empty());
}

TEST(ApplyLayout, UsesTheMediaRoleAndSizeWithTheCanvasAsFallback) {
  Project p = framing();
  p.settings.width = 1080;
  p.settings.height = 1920;
  EditContext context = EditContext::seeded(1);
  ASSERT_TRUE(editing::apply_layout(p, {{"cv", "cu", "c0"}, LayoutPreset::fill}, context));
  // 1920 x 1080 media fitted to a canvas 1080 wide is 607.5 high, so filling 1920 takes a scale of
  // about 3.16. Media without a usable size is taken to have the canvas's shape and needs only 1.
  EXPECT_NEAR(p.clip("cv")->video->transform.scale, 1920 / 607.5, 1e-12);
  EXPECT_EQ(p.clip("cu")->video->transform.scale, 1);
  EXPECT_EQ(p.clip("c0")->video->transform.scale, 1);

  ASSERT_TRUE(editing::apply_layout(p, {{"cv", "cs", "ct"}, LayoutPreset::split}, context));
  // Split places by role: camera media goes to the right half, centred at 0.75, and screen media
  // to the left at 0.25. The title has no role and lands on the left as well.
  EXPECT_EQ(p.clip("cv")->video->transform.position.x, 0.75);
  EXPECT_EQ(p.clip("cs")->video->transform.position.x, 0.25);
  EXPECT_EQ(p.clip("ct")->video->transform.position.x, 0.25);

  EXPECT_EQ(outcome(editing::apply_layout(p, {{"ca"}, LayoutPreset::full}, context)),
            "Invalid edit: none of those clips are on a video track");
}

TEST(SetFormatLayout, BandsOfTheFormatByItsId) {
  struct Case {
    PortraitSlot slot;
    const char* clip;
    double y;
    double scale;
  };
  const double fitted_height = 607.5;  // 1920 x 1080 fitted into 1080 x 1920
  // The scale has to cover the band on both axes. Half of 1920 is 960, so a half band needs 960 /
  // 607.5, about 1.58; the width already fits at 1, so height decides. y is the middle of the
  // band: (0.5 + 1) / 2 = 0.75 for the bottom.
  const Case cases[] = {
      {PortraitSlot::bottom, "cv", 0.75, 960 / fitted_height},
      {PortraitSlot::top, "cv", 0.25, 960 / fitted_height},
      {PortraitSlot::full, "cv", 0.5, 1920 / fitted_height},
      // Unprobed media and media of no size take the canvas's shape.
      {PortraitSlot::bottom, "cu", 0.75, 960 / fitted_height},
      {PortraitSlot::bottom, "c0", 0.75, 960 / fitted_height},
  };
  for (const Case& c : cases) {
    Project p = framing();
    EditContext context = EditContext::seeded(1);
    ASSERT_TRUE(editing::set_format_layout(p, {{c.clip, "ca"}, "portrait", c.slot, std::nullopt}, context));
    const FormatOverride& o = p.clip(c.clip)->video->formatOverrides.at("portrait");
    ASSERT_TRUE(o.transform);
    EXPECT_EQ(o.transform->position, (Point{0.5, c.y}));
    EXPECT_NEAR(o.transform->scale, c.scale, 1e-12) << c.clip;
    EXPECT_EQ(o.crop, Crop{});
    EXPECT_FALSE(o.hidden);
    EXPECT_FALSE(o.cutout);
    EXPECT_FALSE(p.clip("ca")->video);
  }
}

TEST(SetFormatLayout, RefusalsAndTheCutoutFlag) {
  Project p = framing();
  EditContext context = EditContext::seeded(1);
  EXPECT_EQ(outcome(editing::set_format_layout(p, {{}, "zz", PortraitSlot::top, std::nullopt}, context)),
            "Not found: output format zz; add it to settings.alternateFormats first");
  // The look keys formats by name, the settings and the overrides by id.
  EXPECT_EQ(outcome(editing::set_format_layout(p, {{"cv"}, "Short (9:16)", PortraitSlot::top, std::nullopt}, context)),
            "Not found: output format Short (9:16); add it to settings.alternateFormats first");
  EXPECT_EQ(outcome(editing::set_format_layout(p, {{"cv"}, "flat", PortraitSlot::top, std::nullopt}, context)),
            "Invalid edit: output format flat needs a positive size");
  // A batch with no video clip is accepted here, unlike in add_motion and apply_layout.
  EXPECT_EQ(outcome(editing::set_format_layout(p, {{"ca"}, "portrait", PortraitSlot::top, std::nullopt}, context)),
            "ok");
  EXPECT_EQ(outcome(editing::set_format_layout(p, {{"cl"}, "portrait", PortraitSlot::top, std::nullopt}, context)),
            "Locked: track \"Locked\" is locked");

  ASSERT_TRUE(editing::set_format_layout(p, {{"cv"}, "square", PortraitSlot::full, true}, context));
  ASSERT_TRUE(editing::set_format_layout(p, {{"cv"}, "square", PortraitSlot::top, std::nullopt}, context));
  // Each call builds the override anew, so an omitted flag is copied from the stored one. An
  // explicit false differs from an omitted one and overwrites it.
  EXPECT_EQ(p.clip("cv")->video->formatOverrides.at("square").cutout, true);
  ASSERT_TRUE(editing::set_format_layout(p, {{"cv"}, "square", PortraitSlot::top, false}, context));
  EXPECT_EQ(p.clip("cv")->video->formatOverrides.at("square").cutout, false);

  // No probed size and no canvas size: the picture is taken to have the format's shape.
  p.settings.width = 0;
  p.settings.height = 0;
  // The size becomes 1080 x 1920, the format's own, so the fit is 1 and the full slot needs scale
  // 1. Dividing by the zero size would have stored an infinity or NaN.
  ASSERT_TRUE(editing::set_format_layout(p, {{"cu"}, "portrait", PortraitSlot::full, std::nullopt}, context));
  EXPECT_EQ(p.clip("cu")->video->formatOverrides.at("portrait").transform, (Transform{{0.5, 0.5}, 1, 0}));
}

TEST(AdoptFormat, CarriesOverridesOverAndDropsPans) {
  Project p = framing();
  const Transform portrait_framing{{0.5, 0.75}, 2, 10};
  // Adds a square override beside the portrait one to show that adoption takes out its own format
  // and leaves the others. Settings are created only if absent, so what a clip already has is
  // kept.
  auto with_override = [&](Clip& clip, FormatOverride o) {
    if (!clip.video) clip.video = VideoProperties{};
    clip.video->formatOverrides["portrait"] = std::move(o);
    clip.video->formatOverrides["square"] = FormatOverride{};
  };
  Clip& cv = p.videoTracks[0].clips[0];  // a pan: dropped
  with_override(cv, FormatOverride{portrait_framing, std::nullopt, false, std::nullopt});
  cv.keyframes = {{"video.transform.position", {framing_kf(0, ParamValue::point({0.4, 0.5}))}},
                  {"video.transform.scale", {framing_kf(0, ParamValue::number(1))}},
                  {"video.crop.top", {framing_kf(0, ParamValue::number(0.1))}}};
  Clip& cs = p.videoTracks[0].clips[1];  // scale and rotation lanes follow the new framing
  cs.name = "Demo";
  with_override(cs, FormatOverride{portrait_framing, Crop{0.1, 0, 0.1, 0}, true, false});
  // Lanes are converted from this old framing to the new one: scales are multiplied by 2 / 0.5 =
  // 4, so 0.5 becomes 2, and rotations are shifted by 10 - 4 = 6, so 4 becomes 10. A keyframe that
  // holds no number, like the string, stays as it is.
  cs.video->transform = Transform{{0.5, 0.5}, 0.5, 4};
  cs.video->layoutPreset = "split";
  cs.video->cutout = Cutout{};
  cs.keyframes = {
      {"video.transform.scale", {framing_kf(0, ParamValue::number(0.5)), framing_kf(1, ParamValue::string("x"))}},
      {"video.transform.rotation", {framing_kf(0, ParamValue::number(4))}},
      {"video.crop.left", {framing_kf(0, ParamValue::number(0.2))}}};
  Clip& cu = p.videoTracks[0].clips[2];  // a second pan: named in the same note
  cu.name = "Intro";
  with_override(cu, FormatOverride{portrait_framing, std::nullopt, false, std::nullopt});
  cu.keyframes = {{"video.transform.position", {framing_kf(0, ParamValue::point({0.4, 0.5}))}}};
  Clip& ca = p.audioTracks[0].clips[0];  // audio tracks are not visited
  // The override would hide the clip if it were read, so an enabled ca afterwards shows it was
  // not.
  with_override(ca, FormatOverride{portrait_framing, std::nullopt, true, std::nullopt});

  EditContext context = EditContext::seeded(1);
  ASSERT_EQ(outcome(editing::adopt_format(p, {"portrait"}, context)), "ok");

  const Clip& v = *p.clip("cv");
  EXPECT_EQ(v.video->transform, portrait_framing);
  EXPECT_EQ(v.keyframes.size(), 1u);  // the crop lane stays: the override has no crop
  EXPECT_EQ(v.video->formatOverrides.size(), 1u);
  EXPECT_TRUE(v.video->ownFraming);  // a look's pane no longer takes it, as in the format
  EXPECT_TRUE(v.enabled);

  const Clip& s = *p.clip("cs");
  EXPECT_EQ(s.video->transform, portrait_framing);
  EXPECT_FALSE(s.video->layoutPreset);
  EXPECT_FALSE(s.enabled);
  EXPECT_EQ(s.video->crop, (Crop{0.1, 0, 0.1, 0}));
  EXPECT_FALSE(s.video->cutout->enabled);
  EXPECT_EQ(s.keyframes.at("video.transform.scale"),
            (std::vector<Keyframe>{framing_kf(0, ParamValue::number(2)), framing_kf(1, ParamValue::string("x"))}));
  EXPECT_EQ(s.keyframes.at("video.transform.rotation"), std::vector<Keyframe>{framing_kf(0, ParamValue::number(10))});
  // The crop is now fixed by the override, so a crop lane left behind would animate over it.
  EXPECT_FALSE(s.keyframes.contains("video.crop.left"));

  EXPECT_TRUE(p.clip("ca")->video->formatOverrides.contains("portrait"));
  EXPECT_FALSE(p.clip("ca")->video->ownFraming);
  EXPECT_TRUE(p.clip("ca")->enabled);

  EXPECT_EQ(p.settings.width, 1080);
  EXPECT_EQ(p.settings.height, 1920);
  ASSERT_EQ(p.settings.alternateFormats.size(), 2u);
  EXPECT_EQ(p.settings.alternateFormats[0].id, "square");
  // cv has no name and appears by its id, cu by its name Intro. Demo is absent because its scale
  // and rotation lanes were converted, not dropped.
  EXPECT_EQ(context.notes,
            std::vector<std::string>{"Dropped the zoom on cv, Intro: the Short (9:16) format never showed it, and a "
                                     "landscape pan doesn't fit there. Zoom again with zoomToRegion if you want one."});
}

TEST(AdoptFormat, TakesTheLookEntryByTheFormatsName) {
  struct Case {
    OutputFormat format;
    std::optional<CanvasAspect> aspect;  // the look's aspect afterwards, given it was set
  };
  // The aspect is chosen by width over height within 0.01: 1080 / 1350 is 0.8 and gives 4x5, while
  // 1000 / 700 is about 1.43, matches no known shape and clears the aspect.
  const Case cases[] = {
      {OutputFormat::portrait(), CanvasAspect::ratio9x16},
      {OutputFormat{"wide", "Wide", 3840, 2160}, CanvasAspect::ratio16x9},
      {OutputFormat{"sq", "Square", 1080, 1080}, CanvasAspect::ratio1x1},
      {OutputFormat{"feed", "Feed", 1080, 1350}, CanvasAspect::ratio4x5},
      {OutputFormat{"odd", "Odd", 1000, 700}, std::nullopt},
  };
  CanvasStyle portrait_canvas;
  portrait_canvas.padding = 0.1;
  for (const Case& c : cases) {
    Project p = framing();
    // The format is listed twice because adoption removes every entry with its id, not just the
    // first one found.
    p.settings.alternateFormats = {c.format, c.format};
    p.look = ProjectLook{};
    p.look->aspect = CanvasAspect::original;
    p.look->formats[c.format.name].canvas = portrait_canvas;
    p.look->formats[c.format.name].reframe = CanvasReframe::fill;
    p.look->formats[c.format.id].reframe = CanvasReframe::fit;  // keyed by the id: not this format's entry
    EditContext context = EditContext::seeded(1);
    ASSERT_TRUE(editing::adopt_format(p, {c.format.id}, context));
    EXPECT_TRUE(p.settings.alternateFormats.empty());
    EXPECT_EQ(p.settings.width, c.format.width);
    ASSERT_TRUE(p.look);
    EXPECT_EQ(p.look->aspect, c.aspect) << c.format.id;
    EXPECT_EQ(p.look->canvas, portrait_canvas);
    EXPECT_FALSE(p.look->reframe);  // reframing is not carried over
    EXPECT_EQ(p.look->formats.size(), 1u);
    EXPECT_TRUE(p.look->formats.contains(c.format.id));
    EXPECT_TRUE(context.notes.empty());
  }

  // A look left with nothing set goes; refusals.
  Project p = framing();
  // With no aspect set and only a reframe stored, taking out the entry leaves a look equal to the
  // default, which is then removed from the project.
  p.look = ProjectLook{};
  p.look->formats["Short (9:16)"].reframe = CanvasReframe::fill;
  // No clip has an override for the format here, so adoption must leave the video tracks as they
  // are.
  const TrackList tracks = p.videoTracks;
  EditContext context = EditContext::seeded(1);
  ASSERT_TRUE(editing::adopt_format(p, {"portrait"}, context));
  EXPECT_FALSE(p.look);
  EXPECT_EQ(p.videoTracks, tracks);
  EXPECT_EQ(outcome(editing::adopt_format(p, {"portrait"}, context)),
            "Not found: output format portrait in settings.alternateFormats");
  EXPECT_EQ(outcome(editing::adopt_format(p, {"flat"}, context)),
            "Invalid edit: output format flat needs a positive size");
}

}  // namespace
}  // namespace corvelin
