/*
 * Builds tiny scenes, hands their clips as layers to a FrameComposer and compares a few read-back
 * pixels with flat colours. LookWorld holds what most tests share: the scene with its look, the
 * frames and graphics the composer reads, and the reader that turns the result into a bitmap. A
 * clip's frame is found by lane, so the lane given when the clip is added must come back in the
 * node that draws it. The remaining tests call the composer's smaller steps directly: choosing a
 * pane, making a visual picture and cropping a matte.
 */
#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "media/render/compose/frame_composer.h"
#include "media/render/effects/transitions.h"
#include "media/render/geometry/layout_resolver.h"
#include "media/render/testing/frame_composer_test_support.h"

namespace corvelin {
namespace {

using composer_test::add_clip;
using composer_test::add_media;
using composer_test::at;
using composer_test::bytes_of;
using composer_test::kBlack;
using composer_test::kBlue;
using composer_test::kGreen;
using composer_test::kRed;
using composer_test::kWhite;
using composer_test::node;
using composer_test::seconds;
using image::Image;

// Cyan is kept for titles and yellow for the card, so a sampled pixel of either colour can have
// only one origin.
constexpr RGBA kCyan{0, 1, 1, 1};
constexpr RGBA kYellow{1, 1, 0, 1};

// The nodes carry no lanes because this helper serves look_source alone, which is asked for a pane
// and not for pixels. Tests that compose a transition build one with lanes instead.
render::StackNode transition_between(const std::string& from, const std::string& to) {
  return render::StackNode{render::StackNode::Transition{render::TransitionRef{},
                                                         std::make_shared<const render::StackNode>(node(from)),
                                                         std::make_shared<const render::StackNode>(node(to))}};
}

// The pane depends on the track and on the clip's content together. Track 0 feeds the screen, yet
// a graphic on it has no pane, and a solid on the visual track has none either.
TEST(LookSource, TheOnePaneAllStackedClipsFeed) {
  auto scene = composer_test::scene_of(8, 6);
  // This look is passed to look_source as an argument and is not stored in the scene, so the track
  // table under test is the one written here.
  LookScene look;
  look.sources = {{0, LayoutSource::screen}, {1, LayoutSource::camera}, {2, LayoutSource::visual}};
  const auto on = [](SceneClip& clip, std::size_t track) { clip.track_index = track; };
  on(add_media(*scene, "screen", MediaRole::screen, 8, 6), 0);
  on(add_media(*scene, "screen2", MediaRole::screen, 8, 6), 0);
  on(add_media(*scene, "camera", MediaRole::camera, 8, 6), 1);
  on(add_clip(*scene, "card", ClipContent::graphic(GraphicContent{})), 2);
  on(add_clip(*scene, "screen card", ClipContent::graphic(GraphicContent{})), 0);
  on(add_clip(*scene, "title", ClipContent::solid(RGBA{1, 1, 1, 1})), 2);
  // Track 5 has no entry in look.sources, so even a screen recording on it feeds no pane.
  on(add_media(*scene, "loose", MediaRole::screen, 8, 6), 5);
  const FrameComposer composer = FrameComposer::for_frames(scene, false);
  // The tuples in the braced list must all have one type for the loop to deduce it, which is why
  // an empty result is spelled std::optional<LayoutSource>() and not std::nullopt.
  for (const auto& [stacked, expected] : {
           // A transition has a pane only if both its sides feed the same one: screen to screen2
           // gives the screen, screen to camera gives nothing, and so does a transition made
           // without sides.
           std::tuple{node("screen"), std::optional(LayoutSource::screen)},
           std::tuple{node("camera"), std::optional(LayoutSource::camera)},
           std::tuple{node("card"), std::optional(LayoutSource::visual)},
           std::tuple{node("screen card"), std::optional<LayoutSource>()},
           std::tuple{node("title"), std::optional<LayoutSource>()},
           std::tuple{node("loose"), std::optional<LayoutSource>()},
           std::tuple{node("missing"), std::optional<LayoutSource>()},
           std::tuple{transition_between("screen", "screen2"), std::optional(LayoutSource::screen)},
           std::tuple{transition_between("screen", "camera"), std::optional<LayoutSource>()},
           std::tuple{render::StackNode{render::StackNode::Transition{}}, std::optional<LayoutSource>()},
       }) {
    EXPECT_EQ(composer.look_source(stacked, look), expected);
  }
}

// An 8 × 6 canvas on a blue backdrop. Track 0 and track 3 feed the screen pane, track 1 the camera, track 2 the
// visual; the layout shows the screen alone unless a test changes it. Each media clip reads its own lane.
struct LookWorld {
  // Clips are made at this same 8 × 6 size, so picture and canvas have one aspect ratio and a lone
  // pane can cover both sampled corners.
  static constexpr double kW = 8;
  static constexpr double kH = 6;
  std::shared_ptr<RenderScene> scene = composer_test::scene_of(kW, kH);
  composer_test::TestSources sources;
  composer_test::Reader reader;

  LookWorld() {
    LookScene look;
    look.canvas.backdrop.value = CanvasBackdrop::Solid{kBlue};
    look.sources = {
        {0, LayoutSource::screen}, {1, LayoutSource::camera}, {2, LayoutSource::visual}, {3, LayoutSource::screen}};
    look.default_arrangement.base = LayoutSource::screen;
    scene->look_scene = look;
  }

  // Registers the clip and the plain frame it reads in one step. With lane 2, for example, the
  // clip must be drawn as node("camera", 2). The returned reference is the scene's own clip, so a
  // test can go on to change its opacity or crop.
  SceneClip& media(const std::string& id, MediaRole role, std::size_t track, std::size_t lane, RGBA colour) {
    SceneClip& clip = add_media(*scene, id, role, 8, 6);
    clip.track_index = track;
    // The tests write through clip.video->, which needs the optional to hold a value.
    clip.clip.video = VideoProperties{};
    sources.frames[lane] = composer_test::plain(8, 6, colour);
    return clip;
  }

  // Valid because the constructor has filled look_scene; a test that reset it could not call this.
  LookScene& look() { return *scene->look_scene; }

  // Builds a new composer on each call, so changes made to the scene or the look since the last
  // frame are taken into account.
  image::Bitmap frame(const std::vector<render::StackNode>& layers, Time time = seconds(1)) const {
    return reader.read(FrameComposer::for_frames(scene, false).compose(layers, time, sources), kW, kH);
  }
};

TEST(LookComposer, EachPaneShowsTheFirstLayerFeedingItAndOtherLayersKeepTheirOrder) {
  LookWorld world;
  // Each clip gets its own lane. The faded and the cropped clip are red, so if either were drawn
  // by mistake it would stand out from the blue backdrop and from the green of screen2.
  world.media("screen", MediaRole::screen, 0, 0, kRed);
  world.media("screen2", MediaRole::screen, 3, 1, kGreen);
  world.media("camera", MediaRole::camera, 1, 2, kWhite);
  world.media("faded", MediaRole::screen, 0, 3, kRed).clip.video->opacity = 0;
  // Half is cut from the left and 0.6 from the right, 1.1 of the width in all, so nothing remains
  // to show.
  world.media("cropped", MediaRole::screen, 0, 4, kRed).clip.video->crop = Crop{0.5, 0, 0.6, 0};
  // Track 7 feeds no pane, which makes the title an ordinary layer whose place in the list decides
  // what it covers.
  add_clip(*world.scene, "title", ClipContent::solid(kCyan)).track_index = 7;
  SceneClip& card = add_clip(*world.scene, "card", ClipContent::graphic(GraphicContent{}));
  card.track_index = 2;
  card.graphic = graphics::SceneGraphic{};
  // The card's picture is looked up by this key, so it must match the entry put into
  // sources.graphics below.
  card.graphic->key = "card";
  card.graphic->width = 8;
  card.graphic->height = 6;
  world.sources.graphics["card"] = composer_test::plain(8, 6, kYellow);
  // Takes lanes as well as ids, since here both sides are really drawn and their frames must be
  // found.
  const auto across = [](const std::string& from, std::size_t from_lane, const std::string& to, std::size_t to_lane) {
    return render::StackNode{render::StackNode::Transition{
        render::TransitionRef{}, std::make_shared<const render::StackNode>(node(from, from_lane)),
        std::make_shared<const render::StackNode>(node(to, to_lane))}};
  };

  struct Case {
    const char* name;
    std::vector<render::StackNode> layers;
    RGBA seen;
  };
  // With two screen clips the expected colour is that of the earlier one. Plain stacking would
  // show the later one on top, so this proves that the second is left out and not merely covered.
  const Case cases[] = {
      {"nothing but the backdrop", {}, kBlue},
      {"two screen tracks: the first in plan order", {node("screen", 0), node("screen2", 1)}, kRed},
      {"two screen tracks the other way round", {node("screen2", 1), node("screen", 0)}, kGreen},
      {"a title before the panes lies under them", {node("title"), node("screen", 0)}, kRed},
      {"a title after a pane lies over it", {node("screen", 0), node("title")}, kCyan},
      // Without a visual pane the card is a plain layer drawn over the screen rather than a pane left out.
      {"a visual clip without a visual pane", {node("screen", 0), node("card")}, kYellow},
      {"and under it when it comes first", {node("card"), node("screen", 0)}, kRed},
      // A screen-to-camera transition feeds no one pane: drawn whole, at its end (no duration) the camera.
      {"a transition across panes", {across("screen", 0, "camera", 2)}, kWhite},
      {"a transition within the screen pane", {across("screen", 0, "screen2", 1), node("screen", 0)}, kGreen},
      {"a pane at opacity 0", {node("faded", 3)}, kBlue},
      {"a later layer feeds the pane a faded one leaves", {node("faded", 3), node("screen2", 1)}, kGreen},
      {"a crop that leaves no width", {node("cropped", 4)}, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const image::Bitmap bitmap = world.frame(c.layers);
    // Two pixels near opposite corners are read, so a picture covering only part of the canvas
    // would fail one of them.
    EXPECT_EQ(at(bitmap, 1, 1), bytes_of(c.seen));
    EXPECT_EQ(at(bitmap, 6, 4), bytes_of(c.seen));
  }

  // With a layout that shows the visual pane the card is its picture, and the screen is not drawn.
  world.look().default_arrangement.base = LayoutSource::visual;
  // The screen comes last here, so stacking alone would give red. Yellow shows that a source
  // without a pane in the layout is dropped.
  EXPECT_EQ(at(world.frame({node("card"), node("screen", 0)}), 3, 3), bytes_of(kYellow));
}

// Screen and camera side by side on a 16 × 6 canvas; the person is the camera picture's left half.
TEST(LookComposer, DepthsAroundThePersonInTheCameraPane) {
  // Each colour is the one expected at a sampled point: inside the screen pane, on the person, and
  // on the camera picture beside the person.
  struct Case {
    const char* name;
    Depth depth;
    RGBA screen;
    RGBA person;
    RGBA behind_person;
  };
  const Case cases[] = {
      // Between the panes and the person.
      {"behind the subject", Depth::behindSubject, kCyan, kGreen, kCyan},
      // Under the panes: the screen hides it, and it replaces the camera's own background.
      {"background", Depth::background, kRed, kGreen, kCyan},
      {"front", Depth::front, kCyan, kCyan, kCyan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LookWorld world;
    // With the split at 0.5 and no gap, 16 pixels give two panes of 8 × 6, the same size as the
    // clips: the screen at x 0 to 8 and the camera at 8 to 16.
    world.scene->canvas_width = 16;
    LayoutSplit split;
    split.ratio = 0.5;
    split.gap = 0;
    world.look().default_arrangement.split = split;
    world.media("screen", MediaRole::screen, 0, 0, kRed);
    world.media("camera", MediaRole::camera, 1, 1, kGreen);
    // Lane 2 holds the person's matte, and the third argument of node("camera", 1, 2) points to
    // it. White marks the person.
    world.sources.frames[2] =
        composer_test::picture(8, 6, [](std::uint32_t x, std::uint32_t) { return x < 4 ? kWhite : kBlack; });
    add_clip(*world.scene, "lower third", ClipContent::solid(kCyan)).clip.depth = c.depth;
    const FrameComposer composer = FrameComposer::for_frames(world.scene, false);
    const image::Bitmap bitmap = world.reader.read(
        composer.compose({node("screen", 0), node("camera", 1, 2), node("lower third")}, seconds(1), world.sources), 16,
        6);
    // The matte is white for x below 4, which is canvas x 8 to 11. So x = 9 falls on the person, x
    // = 14 on the background, and x = 2 in the screen pane.
    EXPECT_EQ(at(bitmap, 2, 3), bytes_of(c.screen));
    EXPECT_EQ(at(bitmap, 9, 3), bytes_of(c.person));
    EXPECT_EQ(at(bitmap, 14, 3), bytes_of(c.behind_person));
  }
}

TEST(LookComposer, CrossFadingLayoutsMixTwoWholeDrawings) {
  LookWorld world;
  world.media("screen", MediaRole::screen, 0, 0, kRed);
  world.media("camera", MediaRole::camera, 1, 1, kWhite);
  LayoutArrangement camera_only;
  camera_only.base = LayoutSource::camera;
  // The camera takes over from the screen between seconds 2 and 6, with a dissolve of 0.4 s at the
  // change.
  LayoutSpan span{camera_only, LayoutTransition{LayoutTransitionStyle::dissolve, seconds(0.4)}, 2, 6};
  world.look().spans = {span};
  // The time a quarter of the way through the eased change.
  double low = 0, high = 1;
  // Bisection keeps the point where smoothstep reaches 0.25 between low and high. Sixty halvings
  // of 0 to 1 bring the two together as closely as a double allows.
  for (int i = 0; i < 60; ++i) {
    const double middle = (low + high) / 2;
    (layout_resolver::smoothstep(middle) < 0.25 ? low : high) = middle;
  }
  // low is a share of the 0.4 s change, which starts with the span at second 2, so the time lies
  // between 2 and 2.4.
  const Time quarter = seconds(2 + 0.4 * low);

  const FrameComposer composer = FrameComposer::for_frames(world.scene, false);
  const std::vector<render::StackNode> layers{node("screen", 0), node("camera", 1)};
  // Second 1 lies before the span, and second 4 lies well clear of both its ends, so both drawings
  // are free of any fade.
  const Image before = composer.compose(layers, seconds(1), world.sources);
  const Image after = composer.compose(layers, seconds(4), world.sources);
  EXPECT_EQ(at(world.reader.read(before, 8, 6), 3, 3), bytes_of(kRed));
  EXPECT_EQ(at(world.reader.read(after, 8, 6), 3, 3), bytes_of(kWhite));
  const image::Bitmap mixed = world.frame(layers, quarter);
  // The expected pixel comes from dissolving the two finished frames at the eased amount, 0.25,
  // and not at the plain share of time that has passed.
  const image::Bitmap expected =
      world.reader.read(transition_renderer::dissolve(before, after, Rect{0, 0, 8, 6}, 0.25), 8, 6);
  EXPECT_EQ(at(mixed, 3, 3), at(expected, 3, 3));
  // Without this check a composer still showing only the first layout could pass if the dissolve
  // also returned red.
  EXPECT_NE(at(mixed, 3, 3), bytes_of(kRed));
}

TEST(LookComposer, VisualPicturesStackGraphicsAndSizeSectionCardsToTheirPane) {
  LookWorld world;
  world.scene->canvas_width = 16;
  SceneClip& card = add_clip(*world.scene, "card", ClipContent::graphic(GraphicContent{}));
  card.graphic = graphics::SceneGraphic{};
  card.graphic->key = "under";
  card.graphics.push_back(graphics::SceneGraphic{});
  card.graphics.back().key = "over";
  // The sizes differ on purpose: the smaller picture leaves part of the lower one in view, so a
  // single bitmap shows both and their order.
  world.sources.graphics["under"] = composer_test::plain(4, 4, kRed);
  world.sources.graphics["over"] = composer_test::plain(2, 2, kGreen);
  const FrameComposer composer = FrameComposer::for_frames(world.scene, false);
  const std::optional<Image> stacked = composer.visual_picture(card, seconds(1), world.sources);
  ASSERT_TRUE(stacked);
  const image::Bitmap bitmap = world.reader.read(*stacked, 4, 4);
  // Images have their origin at the bottom left while bitmap rows run downwards, so the 2 × 2
  // graphic covers row 3 at the left and leaves the top right corner red.
  EXPECT_EQ(at(bitmap, 0, 3), bytes_of(kGreen));
  EXPECT_EQ(at(bitmap, 3, 0), bytes_of(kRed));

  GraphicContent section;
  section.template_name = "sectionCard";
  // This test supplies no picture for the section card, so the composer has to choose the size
  // itself, and the extent is what gets checked.
  SceneClip& section_card = add_clip(*world.scene, "section", ClipContent::graphic(section));
  LayoutSplit split;
  split.second = LayoutSource::visual;
  split.ratio = 0.5;
  split.gap = 0;
  LayoutArrangement screen_and_visual;
  screen_and_visual.split = split;
  struct Case {
    const char* name;
    std::optional<LayoutArrangement> arrangement;
    double canvas_height;
    std::optional<Rect> extent;
  };
  // Half of the 16 pixel canvas gives the 8 × 6 pane. Without a visual pane the card takes the
  // whole canvas, and a canvas 1 pixel high yields no picture at all.
  const Case cases[] = {
      {"the visual pane's box", screen_and_visual, 6, Rect{0, 0, 8, 6}},
      {"no visual pane: the canvas", std::nullopt, 6, Rect{0, 0, 16, 6}},
      {"too small to draw", std::nullopt, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.scene->canvas_height = c.canvas_height;
    world.look().default_arrangement = c.arrangement.value_or(LayoutArrangement{});
    const std::optional<Image> drawn =
        FrameComposer::for_stand_ins(world.scene).visual_picture(section_card, seconds(1), world.sources);
    // Both sides must agree on having a value before c.extent is dereferenced below.
    ASSERT_EQ(drawn.has_value(), c.extent.has_value());
    if (drawn) {
      EXPECT_EQ(drawn->extent(), *c.extent);
    }
  }
}

TEST(LookComposer, SubjectMatteIsCroppedLikeItsPicture) {
  LookWorld world;
  SceneClip& camera = world.media("camera", MediaRole::camera, 1, 0, kGreen);
  const Image matte =
      composer_test::picture(8, 6, [](std::uint32_t x, std::uint32_t) { return x < 4 ? kWhite : kBlack; });
  const FrameComposer composer = FrameComposer::for_frames(world.scene, false);
  // The pixel read lies in the matte's white left half. Cutting the left half away brings the
  // black half there, so green falls from 255 to 0; cuts of 0.5 and 0.6 leave no mask.
  for (const auto& [crop, left_green] : {std::pair{Crop{}, std::optional<std::uint8_t>(255)},
                                         std::pair{Crop{0.5, 0, 0, 0}, std::optional<std::uint8_t>(0)},
                                         std::pair{Crop{0.5, 0, 0.6, 0}, std::optional<std::uint8_t>()}}) {
    // The composer shares the scene, so it sees each new crop although it was built before the
    // loop.
    camera.clip.video->crop = crop;
    const std::optional<Image> mask = composer.source_matte("camera", matte, seconds(1), 8, 6);
    ASSERT_EQ(mask.has_value(), left_green.has_value());
    if (mask) {
      EXPECT_EQ(at(world.reader.read(*mask, 8, 6), 1, 3)[1], *left_green);
    }
  }
  EXPECT_FALSE(composer.source_matte("missing", matte, seconds(1), 8, 6));
}

}  // namespace
}  // namespace corvelin
