/*
 * Draws look expressions into small bitmaps and compares them with other expressions, with known
 * pixels, or by the nodes and extents they are built from. Equal bitmaps show equal results, while
 * equal shared nodes show that the very same image was handed back. Picture backdrops go through
 * plates whose picture source and read-back are scripted, so a test can make either one fail. Pane
 * boxes count y downwards but image extents count it upwards, which explains the signs in the
 * expected rectangles.
 */
#include "media/render/look/look_renderer.h"

#include <gtest/gtest.h>

#include "media/render/look/image_plates.h"
#include "media/render/testing/frame_composer_test_support.h"

namespace corvelin {
namespace {

using composer_test::Reader;
using image::Image;
using image::Node;

// The sides are even, so the gradient ends lie on whole pixels: 8 is the middle across and 4 the
// middle down.
constexpr double kW = 16;
constexpr double kH = 8;

// A new Reader for each call keeps one drawing from leaving anything behind for the next, so two
// results can be compared on their own.
image::Bitmap drawn(const Image& image) { return Reader().read(image, kW, kH); }

CanvasBackdrop custom(double angle) {
  return CanvasBackdrop{CanvasBackdrop::GradientCustom{RGBA{1, 0, 0, 1}, RGBA{0, 0, 1, 1}, angle}};
}

TEST(LookRenderer, GradientBackdropsFollowTheirPresetOrAngle) {
  const auto backdrop = [](const CanvasBackdrop& b) { return drawn(look_renderer::backdrop(b, nullptr, kW, kH)); };
  // An unknown preset name draws as midnight.
  EXPECT_EQ(backdrop(CanvasBackdrop{CanvasBackdrop::Gradient{"no such preset"}}),
            backdrop(CanvasBackdrop{CanvasBackdrop::Gradient{"midnight"}}));
  // Two known presets must differ, or the check above would also pass if the name were ignored.
  EXPECT_NE(backdrop(CanvasBackdrop{CanvasBackdrop::Gradient{"ember"}}),
            backdrop(CanvasBackdrop{CanvasBackdrop::Gradient{"midnight"}}));
  const Rect r{0, 0, kW, kH};
  const RGBA red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  // 0° runs down from the top edge, 90° across from the left edge.
  EXPECT_EQ(backdrop(custom(0)), drawn(look_renderer::gradient(Point{8, 0}, Point{8, 8}, red, blue, r)));
  EXPECT_EQ(backdrop(custom(90)), drawn(look_renderer::gradient(Point{0, 4}, Point{16, 4}, red, blue, r)));
  // Angles wrap by whole turns: -90 + 360 = 270, and further down 725 - 720 = 5. NaN draws as 135.
  EXPECT_EQ(backdrop(custom(-90)), backdrop(custom(270)));
  EXPECT_EQ(backdrop(custom(NAN)), backdrop(custom(135)));
  EXPECT_EQ(backdrop(custom(725)), backdrop(custom(5)));
  // Look colours are converted to the working encoding and premultiplied.
  const Image half = look_renderer::solid(RGBA{0.5, 0.5, 0.5, 0.5}, r);
  const auto* colour = composer_test::node_below<Node::Color>(half);
  ASSERT_NE(colour, nullptr);
  // Encoded, 0.5 becomes 0.555 / 1.055 = 0.526; multiplied by the opacity of 0.5 it is stored as
  // about 0.263. The opacity itself is not converted.
  EXPECT_NEAR(colour->rgba[0], (0.5 + 0.055) / 1.055 * 0.5, 1e-6);
  EXPECT_FLOAT_EQ(colour->rgba[3], 0.5f);
}

// Plates from a picture made in the test, read back by a scripted reader.
struct PlateWorld {
  // Counts read-backs, so a plate served from the cache shows as an unchanged number.
  int reads = 0;
  bool read_fails = false;
  bool picture = true;
  // Both callbacks hold `this` and look at the flags when called, so a test can switch them
  // between requests, but the world must stay at its address while the plates are used.
  ImagePlates plates{[this](const std::filesystem::path&) -> std::optional<Image> {
                       if (!picture) return std::nullopt;
                       return composer_test::plain(4, 2, composer_test::kGreen);
                     },
                     [this](const Image&, const Rect& rect) -> std::optional<image::Bitmap> {
                       // Counted before the failure check, so a failed read-back counts too.
                       ++reads;
                       if (read_fails) return std::nullopt;
                       const auto w = static_cast<std::uint32_t>(rect.width),
                                  h = static_cast<std::uint32_t>(rect.height);
                       // Opaque white, unlike the green picture, so a white pixel proves that the
                       // plate was drawn and not the picture's own expression.
                       return image::Bitmap{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 255)};
                     }};
};

TEST(ImagePlates, KeepsFourPlatesDroppingTheOldestInserted) {
  PlateWorld world;
  for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
    ASSERT_TRUE(world.plates.plate(name, Rect{0, 0, 16, 8}, 0));
  ASSERT_TRUE(world.plates.plate("a.png", Rect{0, 0, 16, 8}, 0));  // a hit, which does not refresh it
  // Four inserts cost four read-backs; the repeated request for a.png adds none.
  EXPECT_EQ(world.reads, 4);
  ASSERT_TRUE(world.plates.plate("e.png", Rect{0, 0, 16, 8}, 0.25));
  // Keys run from oldest to newest. a.png is gone although it was asked for last, because only the
  // order of insertion counts. A key joins the path, the last argument and the size, so one
  // picture at two sizes takes two plates.
  EXPECT_EQ(world.plates.keys(),
            (std::vector<std::string>{"b.png/0/16x8", "c.png/0/16x8", "d.png/0/16x8", "e.png/0.25/16x8"}));
  // Sub-pixel plates stay expressions; failed read-backs and unreadable pictures give none and cache nothing.
  ASSERT_TRUE(world.plates.plate("f.png", Rect{0, 0, 0.5, 8}, 0));
  // Still 4 + 1: the plate half a pixel wide was not read back, yet it is kept and pushes out
  // b.png.
  EXPECT_EQ(world.reads, 5);
  world.read_fails = true;
  EXPECT_FALSE(world.plates.plate("g.png", Rect{0, 0, 16, 8}, 0));
  world.read_fails = false;
  world.picture = false;
  EXPECT_FALSE(world.plates.plate("h.png", Rect{0, 0, 16, 8}, 0));
  // Neither failure added a key or pushed one out, so c, d, e and f remain.
  EXPECT_EQ(world.plates.keys().size(), 4u);
  EXPECT_EQ(world.plates.keys().back(), "f.png/0/0.5x8");
}

TEST(LookRenderer, PictureBackdropFallsBackToItsDarkFill) {
  PlateWorld world;
  const CanvasBackdrop picture{CanvasBackdrop::Image{"backdrop.png", 0}};
  const auto dark = drawn(look_renderer::solid(*RGBA::from_hex("#101014"), Rect{0, 0, kW, kH}));
  // With picture and read-back both working, the white plate covers the canvas.
  EXPECT_EQ(composer_test::at(drawn(look_renderer::backdrop(picture, nullptr, kW, kH, &world.plates)), 2, 2),
            (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  // The next two backdrops use new paths, since the plate of backdrop.png is kept and could be
  // served without any read-back.
  world.read_fails = true;
  EXPECT_EQ(drawn(look_renderer::backdrop(CanvasBackdrop{CanvasBackdrop::Image{"other.png", 0}}, nullptr, kW, kH,
                                          &world.plates)),
            dark);
  world.read_fails = false;
  world.picture = false;
  EXPECT_EQ(drawn(look_renderer::backdrop(CanvasBackdrop{CanvasBackdrop::Image{"missing.png", 0}}, nullptr, kW, kH,
                                          &world.plates)),
            dark);
}

// The inner rectangle a border is cut from, found among the source-out filter's inputs.
std::optional<Rect> border_hole(const std::optional<Image>& border, const Rect& box) {
  // No border gives no hole; the caller tells the two apart by checking the border first.
  if (!border) return std::nullopt;
  const auto* kernel = composer_test::node_below<Node::Kernel>(*border);
  if (kernel == nullptr) return std::nullopt;
  for (const Image& input : kernel->inputs) {
    const auto* crop = input.as<Node::Crop>();
    // One input covers the outer box and the other the inner one, so the crop that differs from
    // `box` is the hole. This relies on the radius of 0 the test passes, with which the inner
    // shape is a plain crop.
    if (crop != nullptr && crop->rect != box) return crop->rect;
  }
  return std::nullopt;
}

TEST(LookRenderer, InsetBorderWidthIsLimited) {
  const Rect box{0, 0, 1920, 1080};
  struct Case {
    double inset;
    Rect box;
    std::optional<double> width;  // none: no border
  };
  // The inset is a fraction of the canvas's 1080 side, held to at most 0.02 and at least one
  // pixel: 0.5 gives 0.02 * 1080 = 21.6, 0.01 gives 10.8, and 0.0001 gives 0.108, raised to 1. In
  // the last case 21.6 from both sides is 43.2, more than the box's width of 40.
  const Case cases[] = {
      {0.5, box, 21.6},         {0.01, box, 10.8},
      {0.0001, box, 1},         {0, box, std::nullopt},
      {NAN, box, std::nullopt}, {0.02, Rect{100, 100, 40, 400}, std::nullopt},  // the inner box vanishes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inset);
    ItemFraming framing;
    framing.inset = c.inset;
    const std::optional<Image> border = look_renderer::inset_border(c.box, framing, 0, 1920, 1080);
    // An assertion, because the width is read below only when a border is both expected and
    // present.
    ASSERT_EQ(border.has_value(), c.width.has_value());
    if (!border) continue;
    const std::optional<Rect> hole = border_hole(border, c.box);
    ASSERT_TRUE(hole);
    EXPECT_NEAR(hole->x, *c.width, 1e-9);
    // The border takes its width from both sides: 1920 - 2 * 21.6 = 1876.8.
    EXPECT_NEAR(hole->width, 1920 - 2 * *c.width, 1e-9);
  }
}

TEST(LookRenderer, ShadowIsBlurredGrownAndMovedDown) {
  const Rect box{10, 20, 100, 50};
  // Blur 2 adds 6 pixels on each side: x is 10 - 6 = 4, the width 100 + 12 and the height 50 + 12.
  // With y up, moving down subtracts, so y is 20 - 6 - 3 = 11.
  const Image shadow = look_renderer::shadow_image(box, {2, 3, 0.5}, image::kInfiniteRect, 0);
  // The blur reaches 3 radii, inside the crop at 4; then 3 pixels down.
  EXPECT_EQ(shadow.extent(), (Rect{4, 11, 112, 62}));
  // Without blur nothing grows; only the offset shows, 20 - 3 = 17.
  const Image sharp = look_renderer::shadow_image(box, {0, 3, 0.5}, Rect{0, 0, 200, 200}, 0);
  EXPECT_EQ(sharp.extent(), (Rect{10, 17, 100, 50}));
  // The same shadow again is the very image made before, so the engine can reuse its blur; any other is new.
  EXPECT_EQ(look_renderer::shadow_image(box, {2, 3, 0.5}, image::kInfiniteRect, 0).shared_node(), shadow.shared_node());
  EXPECT_NE(look_renderer::shadow_image(box, {2, 3, 0.6}, image::kInfiniteRect, 0).shared_node(), shadow.shared_node());
  EXPECT_NE(look_renderer::shadow_image(box, {2, 3, 0.5}, image::kInfiniteRect, 1).shared_node(), shadow.shared_node());
  // A framing shadow of 2 draws as 1.
  LookGeometry geometry;
  geometry.width = kW;
  geometry.height = kH;
  PanePlacement pane;
  // The pane leaves a margin on all sides, where its shadow can be seen.
  pane.rect = Rect{4, 2, 8, 4};
  const Image content = composer_test::plain(8, 4, composer_test::kWhite);
  // A white pane over a white ground leaves the shadow as the only thing that can change the
  // bitmap. Each call overwrites the shadow in the shared `geometry`.
  const auto with_shadow = [&](double s) {
    geometry.canvas.screen.shadow = s;
    return drawn(
        look_renderer::draw(pane, content, Image::color(RGBA{1, 1, 1, 1}).cropped(Rect{0, 0, kW, kH}), geometry, 1));
  };
  EXPECT_EQ(with_shadow(2), with_shadow(1));
  // Proves that the shadow is visible at all, without which the equality above would mean nothing.
  EXPECT_NE(with_shadow(1), with_shadow(0));
}

TEST(LookRenderer, PanesAreFittedRoundedMirroredAndFaded) {
  LookGeometry geometry;
  geometry.width = kW;
  geometry.height = kH;
  // The picture is 2:1 like the pane, so fitting it cuts nothing off and both colours reach the
  // edges.
  const Image left_red = composer_test::picture(
      4, 2, [](std::uint32_t x, std::uint32_t) { return x < 2 ? composer_test::kRed : composer_test::kBlue; });
  const Image black = Image::color(RGBA{0, 0, 0, 1}).cropped(Rect{0, 0, kW, kH});
  PanePlacement pane;
  pane.rect = Rect{0, 0, 16, 8};
  const auto red = composer_test::bytes_of(composer_test::kRed), blue = composer_test::bytes_of(composer_test::kBlue);
  auto bitmap = drawn(look_renderer::draw(pane, left_red, black, geometry, 1));
  EXPECT_EQ(composer_test::at(bitmap, 0, 0), red);  // square corners
  EXPECT_EQ(composer_test::at(bitmap, 15, 7), blue);
  pane.mirrored = true;
  EXPECT_EQ(composer_test::at(drawn(look_renderer::draw(pane, left_red, black, geometry, 1)), 0, 0), blue);
  pane.mirrored = false;
  // The radius is held to half of 8, which is 4, so the corner pixel shows the black beneath while
  // (4, 4) is still inside.
  pane.corner_radius = 100;  // larger than half the short side: a stadium
  bitmap = drawn(look_renderer::draw(pane, left_red, black, geometry, 1));
  EXPECT_EQ(composer_test::at(bitmap, 0, 0), composer_test::bytes_of(composer_test::kBlack));
  EXPECT_EQ(composer_test::at(bitmap, 4, 4), red);
  // Empty boxes and pictures leave what is under; an opacity of 0 too.
  pane.rect = Rect{0, 0, 0, 8};
  EXPECT_EQ(look_renderer::draw(pane, left_red, black, geometry, 1).shared_node(), black.shared_node());
  // The mask of an empty box is not cut to that box: its extent is infinite.
  EXPECT_TRUE(image::is_infinite(look_renderer::draw_mask(pane, left_red, geometry).extent()));
  pane.rect = Rect{0, 0, 16, 8};
  // Only the pixels are compared here, so a faded-out pane may still be a new expression.
  EXPECT_EQ(drawn(look_renderer::draw(pane, left_red, black, geometry, 0)), drawn(black));
}

// A pane's rounded mask and its shadow (blurred, then moved down by part of a pixel) are kept while the pane
// holds still; one context drawing frame after frame shows the mask and shadow of the pane's current box,
// radius and shadow, as a context that never kept one draws them, whether the pane stays, moves, resizes,
// changes its corners or shadow, or comes back.
TEST(LookRenderer, AKeptMaskAndShadowAreRedrawnWhenThePaneMovesOrResizes) {
  constexpr double w = 64, h = 48;
  // A fine checkerboard, so content that is off by a little changes pixels.
  const Image picture = composer_test::picture(
      8, 6, [](std::uint32_t x, std::uint32_t y) { return (x + y) % 2 ? composer_test::kRed : composer_test::kBlue; });
  const Image content = look_renderer::scale(picture, Rect{0, 0, w, h});
  struct Step {
    Rect box;
    double radius;
    look_renderer::Shadow shadow;
  };
  const look_renderer::Shadow soft{1.5, 0.7, 0.5};
  // Positions such as 10.5 and 22.25 and offsets such as 0.7 put edges between pixels, so a result
  // kept from a slightly different place would show.
  const Step steps[] = {
      {{10.5, 8, 30, 24}, 6, soft},
      {{10.5, 8, 30, 24}, 6, soft},
      {{10.5, 8, 30, 24}, 6, soft},                  // holds still
      {{22.25, 14, 30, 24}, 6, soft},                // moves
      {{22.25, 14, 36, 30}, 6, soft},                // resizes
      {{22.25, 14, 36, 30}, 15, soft},               // rounder corners
      {{22.25, 14, 36, 30}, 15, {1.5, 1.944, 0.5}},  // a shadow further down
      {{22.25, 14, 36, 30}, 15, {3, 1.944, 0.5}},    // and softer
      {{10.5, 8, 30, 24}, 6, soft},                  // back where it began
  };
  // The one reader that lives through all steps; each comparison drawing below gets its own.
  const Reader frames;
  image::Bitmap previous;
  image::Bitmap previous_shadow;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(testing::Message() << "step " << i);
    const Step& step = steps[i];
    const image::Bitmap shown = frames.read(look_renderer::round(content, step.box, step.radius), w, h);
    const image::Bitmap fresh = Reader().read(look_renderer::round(content, step.box, step.radius), w, h);
    // Two failed reads would compare as equal, so an empty bitmap must stop the test.
    ASSERT_FALSE(fresh.bytes.empty());
    EXPECT_EQ(shown, fresh);
    const Rect canvas{0, 0, w, h};
    const image::Bitmap shadow =
        frames.read(look_renderer::shadow_image(step.box, step.shadow, canvas, step.radius), w, h);
    const image::Bitmap fresh_shadow =
        Reader().read(look_renderer::shadow_image(step.box, step.shadow, canvas, step.radius), w, h);
    EXPECT_EQ(shadow, fresh_shadow);
    // Steps that change only the shadow are left out, since the rounded content must then stay the
    // same.
    if (i > 0 && !(step.box == steps[i - 1].box && step.radius == steps[i - 1].radius)) {
      EXPECT_NE(shown, previous);
    }
    // Opacity is not compared because every step uses 0.5.
    if (i > 0 && !(step.box == steps[i - 1].box && step.shadow.blur == steps[i - 1].shadow.blur &&
                   step.shadow.offset == steps[i - 1].shadow.offset && step.radius == steps[i - 1].radius)) {
      EXPECT_NE(shadow, previous_shadow);
    }
    previous = shown;
    previous_shadow = shadow;
  }
}

TEST(LookRenderer, CropsAndFits) {
  const Image picture = composer_test::plain(1920, 1080, composer_test::kRed);
  // Aspect 1 keeps the height and centres the width: (1920 - 1080) / 2 = 420. Aspect 4 keeps the
  // width: 1920 / 4 = 480 high, starting at (1080 - 480) / 2 = 300.
  EXPECT_EQ(look_renderer::center_crop(picture, 1).extent(), (Rect{420, 0, 1080, 1080}));
  EXPECT_EQ(look_renderer::center_crop(picture, 4).extent(), (Rect{0, 300, 1920, 480}));
  EXPECT_EQ(look_renderer::center_crop(picture, NAN).shared_node(), picture.shared_node());
  // The window is the top left quarter; with y up, its lower edge is at 1080 - 540 = 540.
  EXPECT_EQ(look_renderer::cropped(picture, Rect{0, 0, 0.5, 0.5}).extent(), (Rect{0, 540, 960, 540}));
  EXPECT_EQ(look_renderer::cropped(picture, Rect{0, 0, 1, 1}).shared_node(), picture.shared_node());
  // A window wholly outside the picture leaves it uncut instead of emptying it.
  EXPECT_EQ(look_renderer::cropped(picture, Rect{2, 2, 1, 1}).shared_node(), picture.shared_node());
  EXPECT_EQ(look_renderer::scale(picture, Rect{10, 20, 96, 54}).extent(), (Rect{10, 20, 96, 54}));
  EXPECT_TRUE(look_renderer::rounded_rect(Rect{0, 0, 0, 5}, RGBA{}, 2).is_empty_node());
}

}  // namespace
}  // namespace corvelin
