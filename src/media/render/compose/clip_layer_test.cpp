/*
 * The tests draw one clip at a time and check what it becomes: a placed picture, no layer at all,
 * or a picture with a highlight, shadow or glow added. A test builds a scene, adds clips by id,
 * and hands the composer that id along with sources that supply frames by lane and graphics by
 * key. Layers are drawn at second 1, so a clip or zoom has to span that moment to count. Results
 * are checked by extent and by single pixels read back into a bitmap, while for text a recording
 * renderer lets the tests inspect the requests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/look/zoom.h"
#include "core/model/track.h"
#include "media/render/compose/frame_composer.h"
#include "media/render/testing/frame_composer_test_support.h"

namespace corvelin {
namespace {

using namespace composer_test;
using image::Image;

constexpr double kW = 8;
constexpr double kH = 6;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The lane picks the frame in the sources, so ref("screen", 0) draws frames[0]; left out, a media
// clip has no picture to show.
render::LayerRef ref(const std::string& id, std::optional<std::size_t> lane = std::nullopt) {
  return render::LayerRef{lane, std::nullopt, id, 0};
}

TEST(ClipLayer, SettingsThatLeaveNothingMakeTheLayerAbsent) {
  const Reader reader;
  struct Case {
    const char* name;
    std::function<void(VideoProperties&)> set;
    std::optional<std::array<std::uint8_t, 4>> left;  // none: no layer
    std::array<std::uint8_t, 4> right;
  };
  const auto red = bytes_of(kRed);
  const std::array<std::uint8_t, 4> clear{0, 0, 0, 0};
  // The solid fills the 8-pixel canvas, so cropping its left half clears columns 0 to 3: the probe
  // at column 1 turns clear while the one at column 6 stays red.
  const Case cases[] = {
      {"untouched", [](VideoProperties&) {}, red, red},
      {"opacity 0", [](VideoProperties& v) { v.opacity = 0; }, std::nullopt, clear},
      {"opacity NaN", [](VideoProperties& v) { v.opacity = kNaN; }, std::nullopt, clear},
      {"scale 0", [](VideoProperties& v) { v.transform.scale = 0; }, std::nullopt, clear},
      {"scale NaN", [](VideoProperties& v) { v.transform.scale = kNaN; }, std::nullopt, clear},
      {"crop leaving nothing",
       [](VideoProperties& v) {
         // The two crops add up to 1.2 of the width, so their edges cross and nothing is left
         // between them.
         v.crop.left = 0.6;
         v.crop.right = 0.6;
       },
       std::nullopt, clear},
      {"left half cropped", [](VideoProperties& v) { v.crop.left = 0.5; }, clear, red},
      {"crop beyond the picture", [](VideoProperties& v) { v.crop.left = 7; }, std::nullopt, clear},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto scene = scene_of(kW, kH);
    SceneClip& solid = add_clip(*scene, "solid", ClipContent::solid(kRed));
    solid.clip.video = VideoProperties{};
    c.set(*solid.clip.video);
    const std::optional<Image> layer =
        FrameComposer::for_frames(scene, false).layer(ref("solid"), Image(), seconds(1), TestSources{});
    ASSERT_EQ(layer.has_value(), c.left.has_value());
    // The reads below dereference both the layer and the expected left colour, so an absent layer
    // has to stop here; its right colour goes unused.
    if (!layer) continue;
    const image::Bitmap bitmap = reader.read(*layer, kW, kH);
    EXPECT_EQ(at(bitmap, 1, 2), *c.left);
    EXPECT_EQ(at(bitmap, 6, 2), c.right);
  }
}

TEST(ClipLayer, SolidAtScaleOneCoversTheCanvasAndHalfOpacityHalvesIt) {
  const Reader reader;
  auto scene = scene_of(kW, kH);
  add_clip(*scene, "solid", ClipContent::solid(kRed)).clip.video = VideoProperties{};
  const FrameComposer composer = FrameComposer::for_frames(scene, false);
  const std::optional<Image> whole = composer.layer(ref("solid"), Image(), seconds(1), TestSources{});
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->extent(), (Rect{0, 0, kW, kH}));

  // The composer shares the scene rather than copying it, so this change shows in the next draw
  // without a new composer.
  scene->clips["solid"].clip.video->opacity = 0.5;
  const std::optional<Image> half = composer.layer(ref("solid"), Image(), seconds(1), TestSources{});
  ASSERT_TRUE(half.has_value());
  EXPECT_NEAR(at(reader.read(*half, kW, kH), 4, 3)[3], 128, 1);
}

TEST(ClipLayer, ClipsWithoutAPictureDrawNothing) {
  auto scene = scene_of(kW, kH);
  add_media(*scene, "no row", MediaRole::camera, 8, 6);
  add_media(*scene, "keyed", MediaRole::broll, 8, 6).key = SceneKey{"no row", Rect{0, 0, 2, 2}};
  add_clip(*scene, "layout", ClipContent::layout(LayoutRegion{}));
  TestSources sources;
  // Lane 0 does have a frame, so the keyed and missing clips come out absent for their own reasons
  // and not for want of a picture.
  sources.frames[0] = plain(8, 6, kGreen);
  const FrameComposer composer = FrameComposer::for_frames(scene, false);
  EXPECT_FALSE(composer.layer(ref("no row"), Image(), seconds(1), sources));
  // A keyed clip draws inside its target's picture, never as a layer of its own.
  EXPECT_FALSE(composer.layer(ref("keyed", 0), Image(), seconds(1), sources));
  EXPECT_FALSE(composer.layer(ref("layout"), Image(), seconds(1), sources));
  EXPECT_FALSE(composer.layer(ref("missing", 0), Image(), seconds(1), sources));
  EXPECT_FALSE(composer.layer(ref("no row", 1), Image(), seconds(1), sources));  // the source has no frame
}

TEST(ClipLayer, KeyedHighlightsDrawInsideTheirTargetWhileEnabledAndInSpan) {
  const Reader reader;
  struct Case {
    const char* name;
    bool enabled;
    double start;
    bool drawn;
  };
  for (const Case& c :
       {Case{"drawn", true, 0, true}, Case{"disabled", false, 0, false}, Case{"outside its span", true, 2, false}}) {
    SCOPED_TRACE(c.name);
    auto scene = scene_of(kW, kH);
    SceneClip& target = add_media(*scene, "target", MediaRole::screen, 16, 12);  // the picture is half size
    // The link is stored both ways: the target lists the ids drawn on it, and the mark's key names
    // the target and the box in source pixels.
    target.keyed = {"mark"};
    SceneClip& mark = add_clip(*scene, "mark", ClipContent::graphic(GraphicContent{}));
    mark.key = SceneKey{"target", Rect{4, 2, 8, 4}};
    mark.clip.enabled = c.enabled;
    // A start of 2 lies after the drawn second 1, which puts the mark outside its span.
    mark.clip.start = seconds(c.start);
    mark.graphic = graphics::SceneGraphic{};
    mark.graphic->key = "mark";
    TestSources sources;
    // The 8 × 4 box halves to 4 × 2 in the picture, so this graphic fits it pixel for pixel and
    // exact colours can be expected.
    sources.graphics["mark"] = plain(4, 2, kRed);

    const Image picture = plain(8, 6, kGreen);
    const Image drawn = FrameComposer::for_frames(scene, false).highlighted(picture, target, seconds(1), sources);
    if (!c.drawn) {
      // Comparing nodes is stricter than comparing pixels: with nothing to draw, the picture
      // itself must come back with no step added.
      EXPECT_EQ(drawn.shared_node(), picture.shared_node());
      continue;
    }
    EXPECT_EQ(drawn.extent(), picture.extent());
    // The box (4, 2, 8, 4) of the 16 × 12 source is (2, 1, 4, 2) of the picture, top row first.
    const image::Bitmap bitmap = reader.read(drawn, kW, kH);
    EXPECT_EQ(at(bitmap, 2, 1), bytes_of(kRed));
    EXPECT_EQ(at(bitmap, 5, 2), bytes_of(kRed));
    EXPECT_EQ(at(bitmap, 1, 1), bytes_of(kGreen));
    EXPECT_EQ(at(bitmap, 6, 2), bytes_of(kGreen));
    // A box placed upside down would cover rows 3 and 4 of the 6 and paint this pixel red.
    EXPECT_EQ(at(bitmap, 2, 3), bytes_of(kGreen));
  }
}

// Text drawings of a fixed 100 × 20 size, each request recorded.
struct TextWorld {
  std::shared_ptr<RenderScene> scene = scene_of(1000, 500);
  std::shared_ptr<std::vector<text::TextRendererRequest>> requests =
      std::make_shared<std::vector<text::TextRendererRequest>>();

  TextWorld(double scale, double x) {
    // The closure holds its own share of the request list, so the records land where the test
    // reads them. It returns the same 100 × 20 image whatever size is asked for, so the layer's
    // extent reveals the scaling applied after rasterising.
    scene->text = [requests = requests](const text::TextRendererRequest& request, bool) {
      requests->push_back(request);
      return std::optional<text::TextImage>(
          text::TextImage{Image::source(image::SourcePixels{image::SourcePixels::Placeholder{}}, 100, 20), 20});
    };
    TextContent content;
    content.text = "Hello";
    SceneClip& clip = add_clip(*scene, "title", ClipContent::text(content));
    clip.clip.video = VideoProperties{};
    clip.clip.video->transform.scale = scale;
    clip.clip.video->transform.position = Point{x, 0.5};
  }

  std::optional<Image> layer() const {
    return FrameComposer::for_frames(scene, false).layer(ref("title"), Image(), seconds(1), TestSources{});
  }
};

TEST(ClipLayer, TextIsRasterisedAtItsStoredScaleUpToFour) {
  TextWorld base(1, 0.5);
  ASSERT_TRUE(base.layer().has_value());
  ASSERT_FALSE(base.requests->empty());
  const double size = base.requests->front().size;
  struct Case {
    double scale;
    double raster;
    double placed_width;
  };
  // The raster scale is the stored scale held between 1 and 4, and placement makes up the rest.
  // Scale 8 asks for type 4 times larger and enlarges the 100-pixel image by 8 / 4 to 200; scale
  // 0.5 rasterises at 1 and shrinks the image to 50.
  for (const Case& c : {Case{2, 2, 100}, Case{8, 4, 200}, Case{0.5, 1, 50}}) {
    SCOPED_TRACE(c.scale);
    TextWorld world(c.scale, 0.5);
    const std::optional<Image> layer = world.layer();
    ASSERT_TRUE(layer.has_value());
    EXPECT_DOUBLE_EQ(world.requests->front().size, size * c.raster);
    EXPECT_DOUBLE_EQ(layer->extent().width, c.placed_width);
  }
}

TEST(ClipLayer, TextGetsAGlyphOffsetOnlyWhenTheFractionMatters) {
  struct Case {
    double left;  // where the 100-pixel picture would start
    std::optional<double> offset;
  };
  for (const Case& c : {Case{100.25, 0.25}, Case{100.0005, std::nullopt}, Case{100, std::nullopt}}) {
    SCOPED_TRACE(c.left);
    // The position is the picture's centre as a fraction of the 1000-pixel canvas: a left edge at
    // 100.25 needs its centre at 150.25, stored as 0.15025.
    TextWorld world(1, (c.left + 50) / 1000);
    const std::optional<Image> layer = world.layer();
    ASSERT_TRUE(layer.has_value());
    EXPECT_EQ(layer->extent().x, 100);
    // The image lands on whole pixel 100 in all three cases. A fraction of 0.25 leads to a second
    // request that carries it into the glyphs; 0.0005 is too small to be worth one.
    ASSERT_EQ(world.requests->size(), c.offset ? 2u : 1u);
    if (c.offset) {
      ASSERT_TRUE(world.requests->back().subpixel_offset.has_value());
      EXPECT_NEAR(world.requests->back().subpixel_offset->at(0), *c.offset, 1e-9);
      // The 20-pixel height centred on 250 starts at 240, a whole row, so there is nothing to
      // offset vertically.
      EXPECT_EQ(world.requests->back().subpixel_offset->at(1), 0);
    }
  }
}

TEST(ClipLayer, ZoomReplacesTheCropAndFillsItsPlace) {
  const Reader reader;
  for (const bool zoomed : {false, true}) {
    SCOPED_TRACE(zoomed);
    auto scene = scene_of(8, 8);
    SceneClip& screen = add_media(*scene, "screen", MediaRole::screen, 8, 8);
    screen.clip.video = VideoProperties{};
    screen.clip.video->crop.left = 0.5;
    if (zoomed) {
      ZoomRegion region;
      // Level 2 halves the 4 × 8 place to a 2 × 4 window, and the centre (0.75, 0.5) of the 8 × 8
      // source puts its middle at (6, 4).
      region.level = 2;
      region.center = Point{0.75, 0.5};
      // With both ramps zero the zoom is at its full level at second 1.
      region.rampIn = Time{};
      region.rampOut = Time{};
      Track track;
      track.kind = TrackKind::zoom;
      track.clips.push_back(Clip::create(ClipContent::zoom(region), Time{}, seconds(10)));
      scene->zooms = SceneZooms{};
      scene->zooms->zooms = track;
    }
    TestSources sources;
    // A green frame one pixel wide around a red inside.
    sources.frames[0] = picture(
        8, 8, [](std::uint32_t x, std::uint32_t y) { return x == 0 || y == 0 || x == 7 || y == 7 ? kGreen : kRed; });
    const std::optional<Image> layer =
        FrameComposer::for_frames(scene, false).layer(ref("screen", 0), Image(), seconds(1), sources);
    ASSERT_TRUE(layer.has_value());
    EXPECT_EQ(layer->extent(), (Rect{4, 0, 4, 8}));
    const image::Bitmap bitmap = reader.read(*layer, 8, 8);
    // Magnified twice, the window (5, 2, 2, 4) shows none of the frame's green edge.
    EXPECT_EQ(at(bitmap, 6, 1), bytes_of(kRed));
    if (zoomed) {
      // This pixel's centre maps to 5 + 3.5 / 2 = 6.75 in the source, inside red column 6 but
      // close to green column 7, so the bound leaves room for smoothing.
      EXPECT_LT(at(bitmap, 7, 3)[1], 128);
    } else {
      EXPECT_EQ(at(bitmap, 7, 3), bytes_of(kGreen));
    }
  }
}

}  // namespace
}  // namespace corvelin

namespace corvelin {
namespace {

using namespace composer_test;
using image::Image;

TEST(ClipLayer, DropShadowFadesWithTheLayer) {
  const Reader reader;
  for (const double opacity : {1.0, 0.5}) {
    SCOPED_TRACE(opacity);
    // Shorter side 108: a reference pixel is a tenth of a canvas pixel.
    auto scene = scene_of(108, 108);
    SceneClip& solid = add_clip(*scene, "solid", ClipContent::solid(kRed));
    solid.clip.video = VideoProperties{};
    solid.clip.video->transform.scale = 0.5;
    solid.clip.video->opacity = opacity;
    // A distance of 100 is 10 canvas pixels, about 7.1 each way on the diagonal, so the shadow
    // covers roughly 34 to 88. Without blur and at full strength, only the layer's opacity can
    // lighten it.
    solid.clip.video->effects.push_back(Effect{"fx_1",
                                               "dropShadow",
                                               true,
                                               {{"distance", ParamValue::number(100)},
                                                {"blur", ParamValue::number(0)},
                                                {"opacity", ParamValue::number(100)}}});
    const std::optional<Image> layer =
        FrameComposer::for_frames(scene, false)
            .layer(render::LayerRef{{}, {}, "solid", 0}, Image(), seconds(1), TestSources{});
    ASSERT_TRUE(layer.has_value());
    const image::Bitmap bitmap = reader.read(*layer, 108, 108);
    // The square covers 27 to 81; its shadow lies about 7 pixels right and down.
    EXPECT_NEAR(at(bitmap, 85, 85)[3], 255 * opacity, 1);
    EXPECT_EQ(at(bitmap, 85, 85)[0], 0);
    // Square and shadow overlap here. Fading each on its own at 0.5 would stack to 0.75, about
    // 191; half of 255 shows that they are joined first and faded as one.
    EXPECT_NEAR(at(bitmap, 50, 50)[3], 255 * opacity, 1);
  }
}

TEST(ClipLayer, GlowColourFallsBackToTheStoredGlowThenWhite) {
  const Reader reader;
  struct Case {
    const char* glow;
    std::optional<const char*> stored;
    std::array<bool, 3> channels;  // which of red, green and blue the halo shows
  };
  // The braced name cannot be used as a colour as it stands, so the clip's stored blue takes over;
  // with no stored glow either, white lights all three channels.
  for (const Case& c :
       {Case{"#00FF00", "#0000FF", {false, true, false}}, Case{"{brand.accent}", "#0000FF", {false, false, true}},
        Case{"{brand.accent}", std::nullopt, {true, true, true}}}) {
    SCOPED_TRACE(c.glow);
    auto scene = scene_of(40, 40);
    SceneClip& clip = add_clip(*scene, "square", ClipContent::solid(kBlack));
    if (c.stored) {
      clip.clip.video = VideoProperties{};
      clip.clip.video->glow = Glow{*c.stored, 100, 10};
    }
    const Image square = Image::color(kBlack).cropped(Rect{10, 10, 20, 20});
    // The radius is given for a shorter side of 1080, so 10 × 1080 / 40 = 270 comes out as 10
    // pixels on this canvas. The probe at column 7 is 3 pixels left of the square, within that
    // reach.
    const Image glowed = FrameComposer::glowed(*scene, square, clip, Glow{c.glow, 100, 10 * 1080 / 40.0});
    const auto halo = at(reader.read(glowed, 40, 40), 7, 20);
    ASSERT_GT(halo[3], 0);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(halo[i] > 0, c.channels[i]) << i;
  }
}

}  // namespace
}  // namespace corvelin
