/*
 * Checks what the look baker puts into its copy by baking small projects and comparing the clips,
 * keyframes, effects, tracks, notes and metadata that come back. The baking tests start from a
 * project whose screen and camera recordings both run from 1 s to 3 s, and change what matters to
 * them. Where a clip lands is worked out again from its baked settings and, for the still look,
 * compared with the box the live scene plans. Keyframe times count from the clip's start, so 1 s
 * into these recordings is 2 s on the timeline.
 */
#include "media/render/look/look_baker.h"

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/clip_settings/clip_parameters.h"
#include "core/files/project_folder.h"
#include "core/look/project_look.h"
#include "core/model/testing/test_timeline.h"
#include "core/params/keyframes.h"
#include "media/image/context.h"
#include "media/render/colour/working_colour.h"
#include "media/render/scene/look_scene.h"
#include "media/render/scene/scene_zooms.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// The bake needs a folder to look up pictures in, but no test here uses a picture backdrop, so
// nothing has to exist in it. The process id keeps the path of one test run apart from that of
// another.
const project_folder::ProjectFolder kBakerFolder =
    project_folder::ProjectFolder::create("/nowhere/bake-" + std::to_string(::getpid()));
// Only the text matters: the bake hands back the plate's pixels, and the tests look for this path
// in the backdrop's media item.
const std::string kPlatePath = "/copies/Talk.backdrop.png";
const RGBA kBackdropColour{0.2, 0.4, 0.6, 1};

// The path is made from the id, so items with different ids never share a file. Tests pass a width
// of 0 to get media whose shape can't be worked out.
MediaItem item(const std::string& id, MediaRole role, std::int64_t width, std::int64_t height) {
  MediaItem m = MediaItem::with_id(id, "/media/" + id + ".mov", MediaKind::video, role);
  m.width = width;
  m.height = height;
  m.hasVideo = true;
  return m;
}

// A 1920×1080 project at 30 frames a second: a screen and a camera recording from 1 s to 3 s.
Project talk(std::optional<ProjectLook> look) {
  // The first track is the lowest, so in track order the camera is drawn over the screen. Both
  // sources are 16:9 like the canvas: at scale 1 each fills it exactly.
  Project p =
      timeline({video("trk_screen", "Screen", RippleMode::cut, {media_clip("clip_screen", 1, 2, "med_screen")}),
                video("trk_camera", "Camera", RippleMode::cut, {media_clip("clip_camera", 1, 2, "med_camera")})});
  p.settings.width = 1920;
  p.settings.height = 1080;
  p.media = {item("med_screen", MediaRole::screen, 1920, 1080), item("med_camera", MediaRole::camera, 1280, 720)};
  p.look = std::move(look);
  return p;
}

// A look with a backdrop, a framed screen and a camera bubble, plus a fade and an aspect, which
// are the two parts a baked copy is to keep.
ProjectLook styled(CanvasBackdrop backdrop) {
  ProjectLook look;
  CanvasStyle canvas;
  canvas.backdrop = std::move(backdrop);
  canvas.padding = 0.05;
  // The 0.01 is the inset border's width as a fraction of the canvas's shorter side, and the last
  // 0.5 is the shadow's strength. The expected effect values below are derived from these two.
  canvas.screen = ItemFraming{0.02, 0.01, RGBA{1, 0.5, 0, 1}, 0.5};
  look.canvas = canvas;
  look.camera = LayoutBubble{};
  look.fade = ProjectFade{sec(1), sec(0)};
  look.aspect = CanvasAspect::ratio16x9;
  // Set although some projects have no zooms, so that those tests also show that the blur alone
  // brings no note.
  look.motionBlur = 0.3;
  return look;
}

ProjectLook solid_look() { return styled(CanvasBackdrop{CanvasBackdrop::Solid{kBackdropColour}}); }

// A layout region clip, with times in seconds. In these tests a region based on one source leaves
// the other without a pane, which is how they switch a recording off.
Clip region(const std::string& id, double start, double duration, std::optional<LayoutSource> base,
            LayoutTransitionStyle style = LayoutTransitionStyle::cut, double transition = 0.4) {
  LayoutRegion r;
  r.arrangement = LayoutArrangement{};
  r.arrangement->base = base;
  r.transition.style = style;
  r.transition.duration = sec(transition);
  return with_id(Clip::create(ClipContent::layout(std::move(r)), sec(start), sec(duration)), id);
}

// Looks a clip up by id. A missing one fails the test under its id and yields an empty clip, so
// the comparisons after it still have something to read. The result points into `p`, which must
// outlive it.
const Clip& clip_named(const Project& p, const std::string& id) {
  const Clip* c = p.clip(id);
  EXPECT_NE(c, nullptr) << id;
  static const Clip none;
  return c ? *c : none;
}

// Where the visible part of a `sw` × `sh` source lands on the 1920×1080 canvas under the clip's settings at `t`.
Rect drawn(const Clip& clip, double sw, double sh, Time t = {}) {
  // `t` counts from the clip's start, as its keyframes do.
  const VideoProperties v = clip_resolved_video(clip, t);
  // Scale 1 fits the whole source inside the canvas. A 1280×720 source is thus enlarged 1.5 times
  // before its own scale is applied.
  const double s = v.transform.scale * std::min(1920 / sw, 1080 / sh);
  // The position places the centre of the uncropped source, and the crop then moves the visible
  // edge inwards. With a 1920×1080 source at scale 2, centred and cropped by 0.25 on each side,
  // left is 960 - 1920 + 960 = 0 and the visible width is 3840 × 0.5 = 1920.
  const double left = v.transform.position.x * 1920 - s * sw / 2 + v.crop.left * s * sw;
  const double top = v.transform.position.y * 1080 - s * sh / 2 + v.crop.top * s * sh;
  return Rect{left, top, s * sw * (1 - v.crop.left - v.crop.right), s * sh * (1 - v.crop.top - v.crop.bottom)};
}

// Compares within a millionth of a pixel, because the baked position, scale and crop are fractions
// that don't give the planned box back bit for bit.
void expect_near(const Rect& a, const Rect& b) {
  EXPECT_NEAR(a.x, b.x, 1e-6);
  EXPECT_NEAR(a.y, b.y, 1e-6);
  EXPECT_NEAR(a.width, b.width, 1e-6);
  EXPECT_NEAR(a.height, b.height, 1e-6);
}

// Each effect as its id and type, in the order of the clip's list, so one comparison checks names,
// kinds and order. A clip without video settings gives an empty list.
std::vector<std::string> effect_ids(const Clip& clip) {
  std::vector<std::string> ids;
  if (clip.video) {
    for (const Effect& e : clip.video->effects) ids.push_back(e.id + " " + e.type);
  }
  return ids;
}

std::vector<std::string> track_ids(const Project& p) {
  std::vector<std::string> ids;
  for (const Track& t : p.videoTracks) ids.push_back(t.id);
  return ids;
}

TEST(LookBaker, SolidBackdropBakesThePanesOntoPlainClips) {
  Project p = talk(solid_look());
  p.lookTracks.push_back(zoom_track("trk_zoom", RippleMode::cut));  // no zooms: no motion blur to speak of
  const BakedLook out = look_baker::bake(p, std::nullopt, kBakerFolder, kPlatePath);

  EXPECT_EQ(out.clips, 2u);
  // Both panes stand still, so their placement fits into the clips' static settings.
  EXPECT_EQ(out.keyframes, 0u);  // nothing moves
  EXPECT_TRUE(out.notes.empty());
  EXPECT_FALSE(out.plate);
  const Project& copy = out.project;
  EXPECT_EQ(track_ids(copy), (std::vector<std::string>{"trk_bakedbackdrop", "trk_screen", "trk_camera"}));
  const Track& bottom = copy.videoTracks[0];
  EXPECT_EQ(bottom.name, "Backdrop");
  EXPECT_EQ(bottom.rippleMode, RippleMode::follow);
  EXPECT_TRUE(bottom.targeted);
  ASSERT_EQ(bottom.clips.size(), 1u);
  const Clip& backdrop = bottom.clips[0];
  EXPECT_EQ(backdrop.id, "clip_bakedbackdrop");
  EXPECT_EQ(backdrop.name, "Backdrop");
  // The backdrop spans the recordings, from 1 s to 3 s, and doesn't begin at 0.
  EXPECT_EQ(backdrop.start, sec(1));
  EXPECT_EQ(backdrop.duration, sec(2));
  // The colour is stored converted to the working colour space, not as the look states it.
  EXPECT_EQ(backdrop.content, ClipContent::solid(working_colour(kBackdropColour)));
  EXPECT_FALSE(backdrop.video);
  // A solid backdrop is clip content in itself and adds no media item.
  EXPECT_EQ(copy.media.size(), 2u);

  // Each source lands exactly on its pane's box, with the look's framing as effects.
  const auto scene = LookScene::make(p, std::nullopt);
  // The same scene the live look is drawn from, planned with no zooms. As nothing moves, the plan
  // at 1 s holds for the clips' whole length.
  ASSERT_TRUE(scene);
  const SourceAspects aspects{{LayoutSource::screen, 1920.0 / 1080}, {LayoutSource::camera, 1280.0 / 720}};
  const LookPlan plan = LookScene::plan(*scene, sec(1), aspects, SceneZooms{}, 1920, 1080);
  ASSERT_EQ(plan.panes.size(), 2u);
  const Clip& screen = clip_named(copy, "clip_screen");
  const Clip& camera = clip_named(copy, "clip_camera");
  // The panes are in drawing order here, the screen first and the camera's bubble after it.
  expect_near(drawn(screen, 1920, 1080), plan.panes[0].placement.rect);
  expect_near(drawn(camera, 1280, 720), plan.panes[1].placement.rect);
  EXPECT_EQ(effect_ids(screen),
            (std::vector<std::string>{"fx_bake_screen_corners roundedCorners", "fx_bake_screen_border border",
                                      "fx_bake_screen_shadow dropShadow"}));
  EXPECT_EQ(effect_ids(camera), (std::vector<std::string>{"fx_bake_camera_corners roundedCorners"}));
  const Effect& border = screen.video->effects[1];
  RGBA inset = working_colour(RGBA{1, 0.5, 0, 1});
  // The border's opacity is fixed at 0.65, whatever alpha the look's colour has, as in the
  // renderer's inset_border.
  inset.a = 0.65;
  EXPECT_EQ(border.params.at("color"), ParamValue::color(inset));
  EXPECT_EQ(border.params.at("inside"), ParamValue::boolean(true));
  // Lengths are given for a shorter side of 1080, so the inset of 0.01 becomes 10.8.
  EXPECT_DOUBLE_EQ(*border.params.at("width").as_number(), 1080 * 0.01);
  // The renderer draws a shadow of strength 0.5 at an opacity of 0.5 × 0.55 = 0.275, and the
  // effect takes percent.
  EXPECT_DOUBLE_EQ(*screen.video->effects[2].params.at("opacity").as_number(), 27.5);

  // The look keeps only its fade and aspect; the look tracks are gone.
  ASSERT_TRUE(copy.look);
  // Built from an empty look, so the comparison fails if the copy keeps anything besides the fade
  // and the aspect, such as the canvas or the camera bubble.
  ProjectLook reduced;
  reduced.fade = p.look->fade;
  reduced.aspect = p.look->aspect;
  EXPECT_EQ(*copy.look, reduced);
  EXPECT_TRUE(copy.lookTracks.empty());
  EXPECT_EQ(copy.metadata.at("look.baked"), "all");
}

TEST(LookBaker, PictureBackdropsBecomeAPlateOnTheBottomTrack) {
  const auto context = image::Context::create(1);
  const CanvasBackdrop gradient{CanvasBackdrop::Gradient{"midnight"}};

  // A small canvas keeps the drawing cheap. The plate has the canvas's size with four bytes a
  // pixel: 320 × 180 × 4 = 230,400.
  Project small = talk(styled(gradient));
  small.settings.width = 320;
  small.settings.height = 180;
  const BakedLook out = look_baker::bake(small, std::nullopt, kBakerFolder, kPlatePath, *context);
  ASSERT_TRUE(out.plate);
  EXPECT_EQ(out.plate->width, 320);
  EXPECT_EQ(out.plate->height, 180);
  EXPECT_EQ(out.plate->rgba.size(), 320u * 180 * 4);
  ASSERT_EQ(out.project.media.size(), 3u);
  MediaItem expected = MediaItem::with_id("med_bakedbackdrop", kPlatePath, MediaKind::image, MediaRole::image);
  expected.width = 320;
  expected.height = 180;
  expected.hasVideo = true;
  // The backdrop's item comes after the project's own two, which keep their places.
  EXPECT_EQ(out.project.media[2], expected);
  ASSERT_EQ(out.project.videoTracks[0].id, "trk_bakedbackdrop");
  EXPECT_EQ(out.project.videoTracks[0].clips[0].content, ClipContent::media("med_bakedbackdrop"));

  // No canvas, no time, or a plate that can't be drawn: no plate and no backdrop.
  Project no_canvas = talk(styled(gradient));
  no_canvas.settings.width = 0;
  Project no_time = talk(solid_look());
  // With no clips left the timeline has no length, so even a solid backdrop, which needs no
  // drawing, gets no track.
  for (Track& t : no_time.videoTracks) t.clips.clear();
  const auto lost = image::Context::create(1);
  // Marking the context as lost makes the read-back of the plate fail without a real device
  // failure.
  lost->errors().record_loss("unplugged");
  const struct {
    const char* name;
    const Project& project;
    image::Context& context;
  } cases[] = {{"zero canvas", no_canvas, *context},
               {"zero duration", no_time, *context},
               {"read-back fails", talk(styled(gradient)), *lost}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStderr();
    // A failed plate is no error for the caller: the bake still returns a copy, just without the
    // backdrop's track and media item.
    const BakedLook none = look_baker::bake(c.project, std::nullopt, kBakerFolder, kPlatePath, c.context);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(none.plate);
    EXPECT_EQ(none.project.media.size(), 2u);
    EXPECT_EQ(none.project.track("trk_bakedbackdrop"), nullptr);
    // The message must appear for the lost context and must not appear for the other two, where
    // there was nothing to draw in the first place.
    EXPECT_EQ(log.find("backdrop couldn't be drawn") != std::string::npos, c.context.number() == lost->number()) << log;
  }
}

TEST(LookBaker, AClipIsHiddenWhereTheLayoutShowsNoPaneForIt) {
  Project p = talk(solid_look());
  // The region covers 0 s to 2 s, so the camera, which starts at 1 s, is hidden for its first
  // second and shown for its second one.
  p.lookTracks.push_back(layout_track("trk_layout", RippleMode::cut, {region("r", 0, 2, LayoutSource::screen)}));
  const BakedLook out = look_baker::bake(p, std::nullopt, kBakerFolder, kPlatePath);
  const Clip& camera = clip_named(out.project, "clip_camera");
  EXPECT_EQ(camera.video->opacity, 0);
  const std::vector<Keyframe>& fades = camera.keyframes.at("video.opacity");
  const Time frame = FrameRate{30, 1}.frame_duration();
  // Interpolation is linear, so a jump takes two keyframes one frame apart: 0 is held up to the
  // last hidden frame, and 1 starts at the next. Without the second keyframe the camera would fade
  // in over the whole first second. The last one lies on the clip's last sampled frame, one frame
  // before its end.
  EXPECT_EQ(fades, (std::vector<Keyframe>{{Time{}, ParamValue::number(0), Interpolation::linear},
                                          {sec(1) - frame, ParamValue::number(0), Interpolation::linear},
                                          {sec(1), ParamValue::number(1), Interpolation::linear},
                                          {sec(2) - frame, ParamValue::number(1), Interpolation::linear}}));
  // The screen's pane is the same in both layouts.
  EXPECT_TRUE(clip_named(out.project, "clip_screen").keyframes.empty());
}

TEST(LookBaker, ADissolveIsBakedAsACutAtItsMiddle) {
  Project p = talk(solid_look());
  // Screen, camera, screen, one second each. The screen recording is therefore visible, hidden and
  // visible again, with a dissolve at both changes.
  p.lookTracks.push_back(layout_track("trk_layout", RippleMode::cut,
                                      {region("a", 0, 1, LayoutSource::screen),
                                       region("b", 1, 1, LayoutSource::camera, LayoutTransitionStyle::dissolve, 0.5),
                                       region("c", 2, 1, LayoutSource::screen, LayoutTransitionStyle::dissolve, 0.5)}));
  const BakedLook out = look_baker::bake(p, std::nullopt, kBakerFolder, kPlatePath);
  const std::vector<Keyframe>& fades = clip_named(out.project, "clip_screen").keyframes.at("video.opacity");
  // The dissolves are half done at 1.25 s and 2.25 s; the first frames after those are 38 and 68.
  const auto at_frame = [&](std::int64_t n) {
    // Frame n of the timeline, less the clip's start at 1 s, gives the time its keyframes use.
    // Counting in whole flicks lands exactly on the sampled times: rounding could read a value
    // between 0 and 1.
    return *value_at(fades, Time{n * FrameRate{30, 1}.frame_duration().flicks} - sec(1), false)->as_number();
  };
  EXPECT_EQ(at_frame(37), 1);
  EXPECT_EQ(at_frame(38), 0);
  EXPECT_EQ(at_frame(67), 0);
  EXPECT_EQ(at_frame(68), 1);
  EXPECT_EQ(out.notes,
            (std::vector<std::string>{"Dissolving layout regions are baked as a cut at the dissolve's middle."}));
}

TEST(LookBaker, FrameTimesFollowTheProjectGrid) {
  // One frame at 30 a second is 705,600,000 / 30 = 23,520,000 flicks.
  const Time frame = FrameRate{30, 1}.frame_duration();
  const struct {
    const char* name;
    double start;
    double duration;
    FrameRate rate;
    std::vector<Time> times;
  } cases[] = {
      {"three frames from 0", 0, 0.1, {30, 1}, {Time{}, frame, frame + frame}},
      {"a start between frames rounds up", 0.02, 0.05, {30, 1}, {frame, frame + frame}},
      {"a negative start", -0.05, 0.06, {30, 1}, {Time{} - frame, Time{}}},
      {"shorter than a frame: its middle on the 48 kHz grid", 0.01, 0.01, {30, 1}, {sec(0.01) + Time{240 * 14'700}}},
      {"no length", 0.5, 0, {30, 1}, {}},
      {"a rate without frames samples at 30", 0, 0.05, {0, 0}, {Time{}, frame}},
      {"NTSC", 0, 0.04, {30000, 1001}, {Time{}, Time{23'543'520}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(look_baker::frame_times(clip_of("c", c.start, c.duration), c.rate), c.times) << c.name;
  }
}

ZoomRegion zoom_at(double level, LayoutSource target = LayoutSource::screen) {
  ZoomRegion z;
  z.level = level;
  z.target = target;
  return z;
}

TEST(LookBaker, WithoutALayoutZoomsAloneAreBaked) {
  // A level of 1 runs the same zoom without magnifying anything: the note is still made, but the
  // screen clip must come back untouched.
  for (const double level : {2.0, 1.0}) {
    SCOPED_TRACE(level);
    Project p = talk(std::nullopt);
    p.lookTracks.push_back(zoom_track("trk_zoom", RippleMode::cut, {zoom_between("z", 1, 3, zoom_at(level))}));
    const BakedLook out = look_baker::bake(p, std::nullopt, kBakerFolder, kPlatePath);
    EXPECT_EQ(out.notes, (std::vector<std::string>{"The zooms' motion blur isn't baked: their ramps are sharp in the "
                                                   "copy; turn on the handoff's own motion blur."}));
    EXPECT_EQ(clip_named(out.project, "clip_camera"), clip_named(p, "clip_camera"));  // the zoom is the screen's
    EXPECT_FALSE(out.project.look);
    EXPECT_TRUE(out.project.lookTracks.empty());
    // Without a look there is no canvas, so no backdrop track is added.
    EXPECT_EQ(track_ids(out.project), (std::vector<std::string>{"trk_screen", "trk_camera"}));
    const Clip& screen = clip_named(out.project, "clip_screen");
    if (level == 1) {
      EXPECT_EQ(screen, clip_named(p, "clip_screen"));  // never magnified
      EXPECT_EQ(out.clips, 0u);
      continue;
    }
    EXPECT_EQ(out.clips, 1u);
    EXPECT_GT(out.keyframes, 0u);
    // No look means no corners, border or shadow to carry over as effects.
    EXPECT_TRUE(effect_ids(screen).empty());
    // Fully in at 2 s: the middle half of the picture, twice as large, still centred.
    const VideoProperties held = clip_resolved_video(screen, sec(1));
    EXPECT_NEAR(held.crop.left, 0.25, 1e-6);
    EXPECT_NEAR(held.crop.bottom, 0.25, 1e-6);
    EXPECT_NEAR(held.transform.scale, 2, 1e-6);
    EXPECT_NEAR(held.transform.position.x, 0.5, 1e-6);
    expect_near(drawn(screen, 1920, 1080, sec(1)), Rect{0, 0, 1920, 1080});
    EXPECT_EQ(clip_resolved_video(screen, Time{}).transform.scale, 1);  // the zoom starts out
  }
}

Clip graphic_clip(const std::string& id, double start, double duration) {
  GraphicContent g;
  g.template_name = "card";
  return clip_of(id, start, duration, ClipContent::graphic(std::move(g)));
}

TEST(LookBaker, VisualPaneGraphicsAreMovedUnderTheSourcesAndNoted) {
  ProjectLook look;
  look.defaultLayout = LayoutChoice{"visual-split", std::nullopt, std::nullopt};
  const struct {
    const char* name;
    int graphics;
    bool sources;
    std::string note;
  } cases[] = {
      {"one", 1, true,
       "1 graphic in the Visual pane isn't keyframed into its pane: it's drawn as placed, full frame, under the "
       "camera's baked box (a later handoff pass bakes them)."},
      {"three", 3, true,
       "3 graphics in the Visual pane isn't keyframed into its pane: they're drawn as placed, full frame, under the "
       "camera's baked box (a later handoff pass bakes them)."},
      {"no screen or camera", 2, false,
       "2 graphics in the Visual pane isn't keyframed into its pane: they're drawn as placed, full frame, under the "
       "camera's baked box (a later handoff pass bakes them)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Project p = talk(look);
    if (!c.sources) p.videoTracks.clear();
    std::vector<Clip> visuals;
    // Each graphic starts half a second before the one made ahead of it, at 2 s, 1.5 s and 1 s for
    // three. The list thus runs against time, and the moved track shows whether the bake sorted
    // it.
    for (int i = 0; i < c.graphics; ++i) visuals.push_back(graphic_clip("clip_g" + std::to_string(i), 2 - i * 0.5, 1));
    p.videoTracks.insert(p.videoTracks.begin(), video("trk_visuals", "Visuals", RippleMode::follow, visuals));
    const BakedLook out = look_baker::bake(p, std::nullopt, kBakerFolder, kPlatePath);
    EXPECT_EQ(out.notes, std::vector<std::string>{c.note});
    if (!c.sources) {
      // With no screen or camera there is nothing to move the graphics under, so the tracks stay
      // as they are, though the note is still made.
      EXPECT_EQ(out.project.videoTracks, p.videoTracks);
      continue;
    }
    // The new track goes directly below the screen. The old one stays in place, emptied, so no
    // track of the project disappears.
    EXPECT_EQ(track_ids(out.project),
              (std::vector<std::string>{"trk_visuals", "trk_bakedvisuals", "trk_screen", "trk_camera"}));
    const Track& moved = out.project.videoTracks[1];
    EXPECT_EQ(moved.name, "Visuals");
    EXPECT_EQ(moved.rippleMode, RippleMode::follow);
    ASSERT_EQ(moved.clips.size(), static_cast<std::size_t>(c.graphics));
    EXPECT_EQ(moved.clips.front().id, "clip_g" + std::to_string(c.graphics - 1));  // by start time
    EXPECT_EQ(moved.clips.front(), visuals.back());                                // as placed
    EXPECT_TRUE(out.project.videoTracks[0].clips.empty());
  }
}

TEST(LookBaker, NotesNameWhatTheCopyCannotDo) {
  // The camera track lies under the screen track, yet the look draws the camera's bubble over the screen. The first
  // sample in track order is named, not the earliest.
  Project p = talk(solid_look());
  std::swap(p.videoTracks[0], p.videoTracks[1]);
  p.videoTracks[0].clips[0] = media_clip("clip_camera", 2.5, 1, "med_camera");
  p.videoTracks[1].clips[0] = media_clip("clip_screen", 0, 4, "med_screen");
  // A second camera track, higher up: the screen clip samples earlier times with it, but comes later in track order.
  p.videoTracks.push_back(
      video("trk_camera2", "Camera", RippleMode::cut, {media_clip("clip_camera2", 1, 1, "med_camera")}));
  p.look->camera->mirrored = true;
  p.settings.alternateFormats = {OutputFormat::portrait(), OutputFormat{"sq", "Square", 1080, 1080}};
  const BakedLook out = look_baker::bake(p, std::nullopt, kBakerFolder, kPlatePath);
  // The whole list is compared, which fixes the order of the notes as well: formats first, then
  // drawing order, then mirroring. The 2.50 s is the start of clip_camera.
  EXPECT_EQ(out.notes,
            (std::vector<std::string>{
                "Baked for the main canvas (1920x1080) only; the alternate formats (portrait, sq) keep their own "
                "placements.",
                "From 2.50 s the look draws the screen over the camera, which the copy can't: it draws them in track "
                "order.",
                "The camera is mirrored in the look, and clip keyframes can't mirror; flip it in the handoff."}));
}

TEST(LookBaker, ARangeCutsTheCopyAndIsRecorded) {
  Project p = talk(solid_look());
  p.videoTracks[0].clips[0] = media_clip("clip_screen", 0, 40, "med_screen");
  p.videoTracks[1].clips[0] = media_clip("clip_camera", 35, 5, "med_camera");
  // The range is a start and a length: 12.5 s plus 17.5 s ends at 30 s, the span written into the
  // metadata.
  const BakedLook out = look_baker::bake(p, TimeRange{sec(12.5), sec(17.5)}, kBakerFolder, kPlatePath);
  EXPECT_EQ(out.project.metadata.at("look.baked"), "12.500-30.000");
  // The piece of the screen recording within the range, under a new id: the blade gave it one.
  ASSERT_EQ(out.project.videoTracks[1].clips.size(), 1u);
  EXPECT_EQ(end_of(out.project.videoTracks[1].clips[0]), sec(30));
  // The cut doesn't shift anything: the piece stays at 12.5 s and isn't moved to 0.
  EXPECT_EQ(out.project.videoTracks[1].clips[0].start, sec(12.5));
  // The camera starts at 35 s, after the range, so its clip goes but its track remains.
  EXPECT_TRUE(out.project.videoTracks[2].clips.empty());
  EXPECT_EQ(spans(out.project.videoTracks[0]), "clip_bakedbackdrop 12.5-30");
}

TEST(LookBaker, ClipsItCannotUseStayAsTheyWere) {
  Project p = talk(solid_look());
  p.settings.width = 0;
  // A rate without frames falls back to sampling at 30 a second, so the usable clips are still
  // baked.
  p.settings.frameRate = FrameRate{0, 0};
  Clip disabled = media_clip("clip_off", 3, 1, "med_screen");
  // Each of the clips added from here on has one reason to be left alone: it's disabled, its media
  // is unknown, it has no length, it isn't a recording, its media has no width, or it brings its
  // own framing.
  disabled.enabled = false;
  p.videoTracks[0].clips.push_back(disabled);
  p.videoTracks[0].clips.push_back(media_clip("clip_unknown", 4, 1, "med_missing"));
  p.videoTracks[0].clips.push_back(media_clip("clip_empty", 5, 0, "med_screen"));
  p.videoTracks[0].clips.push_back(clip_of("clip_solid", 5, 1));
  p.media.push_back(item("med_unsized", MediaRole::camera, 0, 720));
  p.videoTracks[1].clips.push_back(media_clip("clip_unsized", 3, 1, "med_unsized"));
  // Drawn where its own framing puts it, never in the camera's pane.
  Clip framed = media_clip("clip_framed", 4, 1, "med_camera");
  framed.video = VideoProperties{};
  framed.video->transform = Transform{{0.5, 0.75}, 1.5, 0};
  framed.video->ownFraming = true;
  p.videoTracks[1].clips.push_back(framed);
  // A lock doesn't keep the bake out: clip_camera on this track is one of the two clips counted at
  // the end.
  p.videoTracks[1].locked = true;
  // The range is far wider than the timeline, so the cut takes nothing away and the clips can be
  // compared with the originals.
  const BakedLook out = look_baker::bake(p, TimeRange{sec(-1e9), sec(1e12)}, kBakerFolder, kPlatePath);
  for (const char* id : {"clip_off", "clip_unknown", "clip_empty", "clip_solid", "clip_unsized", "clip_framed"}) {
    EXPECT_EQ(clip_named(out.project, id), clip_named(p, id)) << id;
  }
  // The clips it could place on a canvas without area hold no value a file can't store.
  for (const char* id : {"clip_screen", "clip_camera"}) {
    const VideoProperties& v = *clip_named(out.project, id).video;
    for (const double x : {v.transform.position.x, v.transform.position.y, v.transform.scale, v.crop.left, v.crop.top,
                           v.crop.right, v.crop.bottom, v.opacity}) {
      EXPECT_TRUE(std::isfinite(x)) << id;
    }
  }
  EXPECT_EQ(out.clips, 2u);
}

}  // namespace
}  // namespace corvelin
