/*
 * Builds tiny scenes, draws them through the composer and compares sampled pixels, boxes, sizes or
 * requested times with expected values. In the drawing tests a scene gets its clips, a TestSources
 * gets pictures by row, compose() draws a list of nodes at one time, and a Reader turns the image
 * into a bitmap to sample. Row numbers tie these parts together: the lane given to node() has to
 * match the index filled in the sources. The test decoder and the sources log what they are asked
 * for, so a test can also show that work was not done.
 */
#include "media/render/compose/frame_composer.h"

#include <gtest/gtest.h>

#include "media/render/testing/frame_composer_test_support.h"

namespace corvelin {
namespace {

using namespace composer_test;
using image::Image;

// Media in the pixel tests is 8 × 6 as well, so it fills the canvas one to one and a sampled pixel
// holds a source colour without resampling at edges.
constexpr double kComposerW = 8;
constexpr double kComposerH = 6;

// Nothing to draw must still give a full-size opaque black frame, not an empty image, whether the
// list is empty, the id is unknown or the clip is hidden.
TEST(FrameComposer, EmptyFadedAndMissingLayersLeaveTheBlackCanvas) {
  const Reader reader;
  const TestSources sources;
  auto scene = scene_of(kComposerW, kComposerH);
  add_clip(*scene, "hidden", ClipContent::solid(kRed)).clip.video = VideoProperties{};
  // The override counts only because scene->format below names the same key; with another format
  // the red solid would show and the last case would fail.
  scene->clips["hidden"].clip.video->formatOverrides["vertical"].hidden = true;
  scene->format = "vertical";
  scene->fade = ProjectFade{seconds(4), Time{}};

  struct Case {
    std::vector<render::StackNode> layers;
    Time time;
  };
  // With a four-second fade in, 5 s lies after it and 1 s inside it, so the empty canvas is
  // checked both with and without darkening.
  for (const Case& c : {Case{{}, seconds(5)}, Case{{}, seconds(1)}, Case{{node("missing")}, seconds(5)},
                        Case{{node("hidden")}, seconds(5)}}) {
    const Image frame = FrameComposer::for_frames(scene, false).compose(c.layers, c.time, sources);
    EXPECT_EQ(frame.extent(), (Rect{0, 0, kComposerW, kComposerH}));
    const image::Bitmap bitmap = reader.read(frame, kComposerW, kComposerH);
    EXPECT_EQ(at(bitmap, 0, 0), bytes_of(kBlack));
    // Pixel (7, 5) is the corner opposite (0, 0) on the 8 × 6 canvas, so a frame that covers only
    // part of it is caught.
    EXPECT_EQ(at(bitmap, 7, 5), bytes_of(kBlack));
  }
}

TEST(FrameComposer, FadeDarkensTowardsBlackAndLeavesTheCanvasOpaque) {
  const Reader reader;
  auto scene = scene_of(kComposerW, kComposerH);
  add_clip(*scene, "red", ClipContent::solid(kRed));
  scene->fade = ProjectFade{seconds(4), Time{}};
  const FrameComposer composer = FrameComposer::for_frames(scene, false);
  // The solid needs no decoded picture, so empty sources are enough, and only the time changes
  // between calls.
  const auto red_at = [&](double s) {
    return at(reader.read(composer.compose({node("red")}, seconds(s), TestSources{}), kComposerW, kComposerH), 3, 3);
  };
  EXPECT_EQ(red_at(5), bytes_of(kRed));
  const auto faded = red_at(1);
  // Strict bounds on both sides show that the fade is under way at 1 s of 4 without tying the test
  // to the shape of its curve.
  EXPECT_GT(faded[0], 0);
  EXPECT_LT(faded[0], 255);
  // Alpha stays at 255 halfway through: the fade mixes towards black and does not make the frame
  // translucent.
  EXPECT_EQ(faded[3], 255);
  EXPECT_EQ(red_at(0), bytes_of(kBlack));
}

// A camera take filling the canvas, its person (the matte) on the left half, and a red solid.
struct Sandwich {
  std::shared_ptr<RenderScene> scene = scene_of(kComposerW, kComposerH);
  TestSources sources;

  // Row 0 holds the camera picture and row 1 its matte, which is white for x below 4. Nodes pass
  // these numbers as lane and matte lane, so changing one side alone breaks the pairing.
  explicit Sandwich(Depth solid_depth) {
    add_media(*scene, "cam", MediaRole::camera, 8, 6);
    add_clip(*scene, "solid", ClipContent::solid(kRed)).clip.depth = solid_depth;
    sources.frames[0] = plain(8, 6, kGreen);
    sources.frames[1] = picture(8, 6, [](std::uint32_t x, std::uint32_t) { return x < 4 ? kWhite : kBlack; });
  }
};

TEST(FrameComposer, DepthSandwichPutsClipsBehindThePerson) {
  const Reader reader;
  struct Case {
    const char* name;
    Depth depth;
    // Empty means that the camera node names no matte row.
    std::optional<std::size_t> matte_lane;
    RGBA left;
    RGBA right;
  };
  const Case cases[] = {
      // The clip covers the camera's background; the person is drawn again on top.
      {"behind subject", Depth::behindSubject, 1, kGreen, kRed},
      // The background replaces the camera's own background.
      {"background", Depth::background, 1, kGreen, kRed},
      // Without a matte row nothing is cut out: plain order, the solid on top.
      {"no matte row", Depth::behindSubject, std::nullopt, kRed, kRed},
      {"front", Depth::front, 1, kRed, kRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandwich s(c.depth);
    const FrameComposer composer = FrameComposer::for_frames(s.scene, false);
    const std::vector<render::StackNode> layers{node("cam", 0, c.matte_lane), node("solid")};
    const image::Bitmap bitmap = reader.read(composer.compose(layers, seconds(1), s.sources), kComposerW, kComposerH);
    // x = 1 lies inside the person and x = 6 outside, both clear of the matte's edge at x = 4, so
    // a softened edge cannot change the result.
    EXPECT_EQ(at(bitmap, 1, 2), bytes_of(c.left));
    EXPECT_EQ(at(bitmap, 6, 2), bytes_of(c.right));
    // The split must exist only when there is a matte and a clip to put behind the person.
    // Checking it directly tells a plain drawing apart from a sandwich that happens to give the
    // same colours.
    EXPECT_EQ(composer.sandwich(layers, seconds(1), s.sources).has_value(),
              c.matte_lane.has_value() && c.depth != Depth::front);
  }
}

// The same layers are drawn twice with only the mapping of track 0 changed. As the camera, the
// person stays green over the solid; as the screen, the matte is ignored and the red solid covers
// that spot.
TEST(FrameComposer, LookDropsMattesOfTracksItDoesNotMapToTheCamera) {
  const Reader reader;
  for (const LayoutSource source : {LayoutSource::camera, LayoutSource::screen}) {
    Sandwich s(Depth::behindSubject);
    s.scene->look_scene = LookScene{};
    s.scene->look_scene->sources[0] = source;
    // The arrangement's base follows the mapped source, so the pane fed by the clip is the one
    // being shown in both rounds.
    s.scene->look_scene->default_arrangement.base = source;
    const FrameComposer composer = FrameComposer::for_frames(s.scene, false);
    const image::Bitmap bitmap = reader.read(
        composer.compose({node("cam", 0, 1), node("solid")}, seconds(1), s.sources), kComposerW, kComposerH);
    EXPECT_EQ(at(bitmap, 1, 2), bytes_of(source == LayoutSource::camera ? kGreen : kRed));
  }
}

// Colours tell where the picture came from: green is the source's own frame, blue the one
// recovered by the decoder, and black means no picture at all.
TEST(FrameComposer, DamagedAndMissingFramesAreRecoveredButFailedOnesNever) {
  const Reader reader;
  struct Case {
    const char* name;
    bool has_frame;
    bool failed;
    bool damaged_range;  // a damaged range of the picture around the time
    bool track_damage;   // the track lists a damaged range at the source time
    bool streaming;
    bool checks_damage;
    bool recovers;  // whether the decoder has a picture
    RGBA expected;
    std::size_t asked;
  };
  const Case cases[] = {
      {"plain frame", true, false, false, false, true, false, true, kGreen, 0},
      {"damaged range given", true, false, true, false, true, false, true, kBlue, 1},
      {"damaged range, nothing recovered", true, false, true, false, true, false, false, kGreen, 1},
      {"no frame yet", false, false, false, false, true, false, true, kBlue, 1},
      {"failed source", false, true, false, false, true, false, true, kBlack, 0},
      {"track damage while streaming", true, false, false, true, true, false, true, kGreen, 0},
      {"track damage, single frame", true, false, false, true, true, true, true, kBlue, 1},
      {"track damage, not streaming", true, false, false, true, false, false, true, kBlue, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto scene = scene_of(kComposerW, kComposerH);
    SceneClip& cam = add_media(*scene, "cam", MediaRole::camera, 8, 6);
    // Each case has a track, so the cases differ only in the flags of the table and not in whether
    // a track is known.
    cam.picture_track = av::SourceTrack{};
    if (c.track_damage) {
      cam.picture_track->leading_frames = av::leading_frames::LeadingFrameMap{{TimeRange{seconds(0.5), seconds(1)}}};
    }
    if (c.damaged_range) cam.picture_damage = TimeRange{seconds(0.5), seconds(1)};
    auto decoder = std::make_shared<TestDecoder>();
    // The bytes are in BGRA order, so this is opaque blue. Without them the decoder has no picture
    // to give, and the source's green frame must remain.
    if (c.recovers) decoder->bgra = std::array<std::uint8_t, 4>{255, 0, 0, 255};
    scene->decoder = decoder;
    TestSources sources;
    if (c.has_frame) sources.frames[0] = plain(8, 6, kGreen);
    // A failed row is final: the decoder could supply blue here, yet the canvas stays black and no
    // request is made.
    if (c.failed) sources.failed_rows.insert(0);
    // A streaming row is trusted with damage listed on its track, so nothing is asked for unless
    // checks_damage is set. A damaged range given on the clip itself leads to a request even while
    // streaming is off and checks_damage is false.
    sources.streaming = c.streaming;

    const image::Bitmap bitmap =
        reader.read(FrameComposer::for_frames(scene, c.checks_damage).compose({node("cam", 0)}, seconds(1), sources),
                    kComposerW, kComposerH);
    EXPECT_EQ(at(bitmap, 4, 3), bytes_of(c.expected));
    // This counts requests and not successes: the case where nothing is recovered still expects
    // one.
    EXPECT_EQ(decoder->asked.size(), c.asked);
  }
}

// An export leaves out the layers under a clip whose picture covers the canvas, opaque: they are never asked
// for (their sources decode nothing) and the frame is the one drawn with them.
TEST(FrameComposer, LeavingOutWhatACoveringClipHidesAsksNothingOfItAndKeepsThePicture) {
  const Reader reader;
  // A 4:2:0 picture carries no alpha, so the composer can tell it is opaque.
  const auto video = [](std::uint32_t w, std::uint32_t h, std::uint8_t luma) {
    DecodedFrame frame;
    frame.width = w;
    frame.height = h;
    // The first plane is luma, the second interleaved chroma at half height, rounded up for odd
    // heights. An 8 × 6 picture has 48 luma bytes and 3 × 8 = 24 chroma bytes, and 128 makes it
    // grey.
    frame.planes = {Plane{std::vector<std::uint8_t>(std::size_t{w} * h, luma), w},
                    Plane{std::vector<std::uint8_t>(std::size_t{w} * ((h + 1) / 2), 128), w}};
    return Image::decoded(std::move(frame));
  };
  struct Case {
    const char* name;
    bool leaves_out;
    double opacity;
    BlendMode blend;
    double scale;
    bool packed;  // the covering clip's picture is packed BGRA, which may hold alpha
    bool hides;   // whether the bottom layer is left out
  };
  // The first row is the only one where the cover hides the layer below. Each later row changes
  // one condition of it, so a failure points at the condition that was lost.
  const Case cases[] = {
      {"an opaque clip over the whole canvas", true, 1, BlendMode::normal, 1, false, true},
      {"not asked to leave anything out", false, 1, BlendMode::normal, 1, false, false},
      {"a translucent clip", true, 0.5, BlendMode::normal, 1, false, false},
      {"a clip blended with what is under it", true, 1, BlendMode::multiply, 1, false, false},
      {"a clip smaller than the canvas", true, 1, BlendMode::normal, 0.5, false, false},
      {"a clip whose pixels may hold alpha", true, 1, BlendMode::normal, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto scene = scene_of(kComposerW, kComposerH);
    add_media(*scene, "under", MediaRole::screen, 8, 6);
    SceneClip& cover = add_media(*scene, "cover", MediaRole::camera, 8, 6);
    cover.clip.video = VideoProperties{};
    cover.clip.video->opacity = c.opacity;
    cover.clip.video->blend = c.blend;
    cover.clip.video->transform.scale = c.scale;
    add_media(*scene, "top", MediaRole::other, 8, 6).clip.video = VideoProperties{};
    // Half opacity keeps the top clip from counting as a cover itself, which would leave the
    // middle clip unasked.
    scene->clips["top"].clip.video->opacity = 0.5;
    TestSources sources;
    sources.frames[0] = video(8, 6, 60);
    // The packed picture has an alpha of 255 throughout and still must not count as a cover: the
    // format decides, not the pixel values.
    sources.frames[1] = c.packed ? Image::decoded(bgra_frame(8, 6, {0, 200, 0, 255})) : video(8, 6, 180);
    sources.frames[2] = video(8, 6, 120);
    // Nodes run from bottom to top, so "under" is drawn first.
    const std::vector<render::StackNode> layers = {node("under", 0), node("cover", 1), node("top", 2)};

    FrameComposer composer = FrameComposer::for_frames(scene, false);
    const image::Bitmap whole = reader.read(composer.compose(layers, seconds(1), sources), kComposerW, kComposerH);
    // The reference drawing has already asked for the rows. Without clearing the log its requests
    // would be added to those of the drawing under test.
    sources.asked.clear();
    composer.leaves_out_covered = c.leaves_out;
    const image::Bitmap drawn = reader.read(composer.compose(layers, seconds(1), sources), kComposerW, kComposerH);
    EXPECT_EQ(drawn.bytes, whole.bytes);
    EXPECT_EQ(sources.asked[0], c.hides ? 0 : 1);
    // What was drawn to look for a cover is not asked for again to draw it.
    EXPECT_EQ(sources.asked[1], 1);
    EXPECT_EQ(sources.asked[2], 1);
  }
}

TEST(FrameComposer, StandInsNeverAskForRecovery) {
  auto scene = scene_of(kComposerW, kComposerH);
  SceneClip& cam = add_media(*scene, "cam", MediaRole::camera, 8, 6);
  cam.picture_track = av::SourceTrack{};
  cam.picture_damage = TimeRange{Time{}, seconds(5)};
  auto decoder = std::make_shared<TestDecoder>();
  scene->decoder = decoder;
  FrameComposer::for_stand_ins(scene).compose({node("cam", 0)}, seconds(1), TestSources{});
  EXPECT_TRUE(decoder->asked.empty());
}

// Expected values follow from start plus time times speed: 2 + 1.5 × 1 = 3.5 s, and 0 + 1.5 × 2 =
// 3 s. A frozen clip stays at its start of 4 s, and a picture delay of 0.25 s moves 1 s to 1.25 s.
TEST(FrameComposer, SourceTimeIsQuantisedLoopedAndDelayed) {
  struct Case {
    const char* name;
    double speed;
    bool loop;
    bool freeze;
    double source_start;
    std::optional<double> delay;
    double time;
    Time expected;
  };
  const Case cases[] = {
      {"plain", 1, false, false, 2, std::nullopt, 1.5, seconds(3.5)},
      {"double speed", 2, false, false, 0, std::nullopt, 1.5, seconds(3)},
      // 1/96,000 s lies halfway between samples and rounds away from zero.
      {"quantised", 1, false, false, 0, std::nullopt, 1.0 / 96'000, Time{Time::per_sample_48k}},
      {"loop past the end", 1, true, false, 0, std::nullopt, 23.5, seconds(3.5)},
      {"loop reversed plays on", -1, true, false, 0, std::nullopt, 1, Time{}},
      {"freeze", 1, false, true, 4, std::nullopt, 7, seconds(4)},
      {"picture delay", 1, false, false, 0, 0.25, 1, seconds(1.25)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderScene scene;
    SceneClip& clip = add_media(scene, "cam", MediaRole::camera, 8, 6);
    clip.clip.speed = c.speed;
    if (c.loop) clip.clip.loop = true;
    clip.clip.freezeFrame = c.freeze;
    clip.clip.sourceStart = seconds(c.source_start);
    if (c.delay) clip.media->pictureDelay = seconds(*c.delay);
    EXPECT_EQ(clip_source_time(clip, Time::from_seconds(c.time)), c.expected);
  }
}

// Timeline time 5.5 s in a two-second loop is two full passes and 1.5 s. The decoder has to be
// asked in source time, since 5.5 s lies beyond the media's end.
TEST(FrameComposer, LoopingClipAsksRecoveryForTheRemainder) {
  auto scene = scene_of(kComposerW, kComposerH);
  SceneClip& cam = add_media(*scene, "cam", MediaRole::camera, 8, 6);
  cam.clip.loop = true;
  cam.media->duration = seconds(2);
  cam.picture_track = av::SourceTrack{};
  auto decoder = std::make_shared<TestDecoder>();
  scene->decoder = decoder;
  FrameComposer::for_frames(scene, false).compose({node("cam", 0)}, seconds(5.5), TestSources{});
  EXPECT_EQ(decoder->asked, std::vector<Time>{seconds(1.5)});
}

TEST(FrameComposer, PlacedBoxes) {
  auto scene = scene_of(1920, 1080);
  SceneClip& turned = add_media(*scene, "turned", MediaRole::camera, 1920, 1080);
  // The matrix sends (x, y) to (1080 − y, x); the 1080 brings the turned picture back to
  // non-negative x.
  turned.orientation = image::Affine{0, 1, -1, 0, 1080, 0};
  add_media(*scene, "plain", MediaRole::camera, 1920, 1080).clip.video = VideoProperties{};
  scene->clips["plain"].clip.video->crop.left = 0.5;
  SceneClip& hidden = add_clip(*scene, "hidden", ClipContent::solid(kRed));
  hidden.clip.video = VideoProperties{};
  hidden.clip.video->formatOverrides["vertical"].hidden = true;
  scene->format = "vertical";
  add_clip(*scene, "solid", ClipContent::solid(kRed));
  add_clip(*scene, "adjust", ClipContent::adjustment());

  // The turned picture is scaled by 1080 / 1920 = 0.5625 to 607.5 wide and centred at (1920 −
  // 607.5) / 2 = 656.25. Cropping the left half of "plain" leaves the right half where it was,
  // from x = 960, without fitting it to the canvas again.
  const FrameComposer composer = FrameComposer::for_frames(scene, false);
  // A quarter turn makes a 1080 × 1920 picture, fitted to the canvas height.
  EXPECT_EQ(composer.placed("turned", seconds(1)), (Rect{656.25, 0, 607.5, 1080}));
  EXPECT_EQ(composer.placed("plain", seconds(1)), (Rect{960, 0, 960, 1080}));
  EXPECT_EQ(composer.placed("solid", seconds(1)), (Rect{0, 0, 1920, 1080}));
  for (const char* absent : {"hidden", "adjust", "missing"}) {
    EXPECT_EQ(composer.placed(absent, seconds(1)), std::nullopt) << absent;
  }
}

TEST(FrameComposer, SourceCompositeIsBoundedInLengthAndArea) {
  struct Case {
    std::uint32_t width;
    std::uint32_t height;
    double expected_width;
    double expected_height;
  };
  // Limiting 4000 × 3000 to a length of 1920 would give 1920 × 1440, about 2.76 million pixels.
  // The expected 1662 × 1246 stays just under the 2,073,600 pixels of 1920 × 1080. Small pictures
  // are not enlarged.
  for (const Case& c :
       {Case{3840, 2160, 1920, 1080}, Case{4000, 3000, 1662, 1246}, Case{1, 1, 1, 1}, Case{1280, 720, 1280, 720}}) {
    auto scene = scene_of(1920, 1080);
    add_media(*scene, "cam", MediaRole::camera, c.width, c.height);
    TestSources sources;
    // A placeholder is enough because only sizes and extents are compared, and no pixel is read.
    sources.frames[0] = Image::source(image::SourcePixels{image::SourcePixels::Placeholder{}}, c.width, c.height);
    const std::optional<SourceComposite> composite =
        FrameComposer::for_sources(scene).compose_source({node("cam", 0)}, "med_other", seconds(1), sources);
    ASSERT_TRUE(composite.has_value());
    // The composite reports the media it was made from, not the id passed in, which is
    // "med_other".
    EXPECT_EQ(composite->media_id, "med_cam");
    EXPECT_EQ(composite->width, c.expected_width);
    EXPECT_EQ(composite->height, c.expected_height);
    EXPECT_EQ(composite->graded.extent(), (Rect{0, 0, c.expected_width, c.expected_height}));
  }
  auto scene = scene_of(1920, 1080);
  add_media(*scene, "screen", MediaRole::screen, 8, 6);
  EXPECT_FALSE(
      FrameComposer::for_sources(scene).compose_source({node("screen", 0)}, "med_x", seconds(1), TestSources{}));
}

}  // namespace
}  // namespace corvelin
