/*
 * Checks the preview's geometry against boxes worked out by hand, one layer at a time: the canvas
 * in the stage, the screen in the padded area, the camera alone or as a bubble, then the overlays
 * and the small text and colour helpers. Cases start from a look with no aspect unless the canvas
 * itself is under test, so the canvas equals the stage and the expected numbers stay simple. Box
 * edges are compared to within 0.01 px because the layout is computed in floats, while
 * descriptions must match exactly.
 */
#include "app/record/kit_preview.h"

#include <gtest/gtest.h>

#include <limits>

namespace corvelin::app::record {
namespace {

// The solid backdrop gives the description a known colour; fields not set here keep RoomLook's
// defaults, which the tests then change one by one.
RoomLook look_with(std::optional<std::pair<std::string, double>> aspect) {
  RoomLook look;
  look.aspect = std::move(aspect);
  look.backdrop = backdrop::Solid{"#224466"};
  return look;
}

// Covers both ways of fitting. At 9:16 on 1280x720 the width is 720 × 0.5625 = 405, leaving (1280
// - 405) / 2 = 437.5 on the left. At 16:9 on 900x1000 the height is 506.25, leaving 246.875 above.
TEST(KitPreview, TheCanvasInTheStage) {
  const struct {
    const char* name;
    std::optional<std::pair<std::string, double>> aspect;
    float width, height;
    PreviewBox canvas;
    const char* description;
  } cases[] = {
      {"9:16 on a wide stage: centred and tall",
       std::pair{std::string("9:16"), 0.5625},
       1280,
       720,
       {437.5f, 0, 405, 720, 0},
       "screen canvas 405x720 backdrop #224466 lower-third true logo false"},
      {"16:9 on a tall stage: centred and wide",
       std::pair{std::string("16:9"), 16.0 / 9.0},
       900,
       1000,
       {0, 246.875f, 900, 506.25f, 0},
       "screen canvas 900x506 backdrop #224466 lower-third true logo false"},
      {"no aspect fills the stage, rounded to whole px",
       std::nullopt,
       1000.4f,
       500.6f,
       {0, 0, 1000.4f, 500.6f, 0},
       "screen canvas 1000x501 backdrop #224466 lower-third true logo false"},
      {"a 0 by 0 stage",
       std::pair{std::string("1:1"), 1.0},
       0,
       0,
       {0, 0, 0, 0, 0},
       "screen canvas 0x0 backdrop #224466 lower-third true logo false"},
      {"a stage that is no number",
       std::pair{std::string("1:1"), 1.0},
       std::numeric_limits<float>::quiet_NaN(),
       -5,
       {0, 0, 0, 0, 0},
       "screen canvas 0x0 backdrop #224466 lower-third true logo false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<KitPreview> preview = kit_preview(look_with(c.aspect), 0, c.width, c.height, true);
    // A preview is expected even for an empty stage or one whose size is NaN or negative: those
    // sizes count as 0 and still give a 0 by 0 canvas.
    ASSERT_TRUE(preview);
    EXPECT_NEAR(preview->canvas.left, c.canvas.left, 0.01);
    EXPECT_NEAR(preview->canvas.top, c.canvas.top, 0.01);
    EXPECT_NEAR(preview->canvas.width, c.canvas.width, 0.01);
    EXPECT_NEAR(preview->canvas.height, c.canvas.height, 0.01);
    // The sizes in the text are rounded while the box keeps its fractions: 506.25 reads 506 and
    // 500.6 reads 501.
    EXPECT_EQ(preview->description, c.description);
  }
}

// The scale and radius limits are seen through the box. At scale 0.01 the screen is held at 90 by
// 40, and its radius is half of 40, so the radius follows the scaled screen and not the padded
// area.
TEST(KitPreview, TheScreenWithinThePaddingAndPlacement) {
  const struct {
    const char* name;
    double scale;
    double radius;
    Point centre;
    PreviewBox screen;
  } cases[] = {
      // 1000 by 500 with padding 0.1: 50 px kept clear, a padded area of 900 by 400.
      {"as placed", 1.0, 0.1, {0.5, 0.5}, {50, 50, 900, 400, 40}},
      {"a scale of 5 is held at twice the area", 5.0, 0.0, {0.5, 0.5}, {-400, -150, 1800, 800, 0}},
      {"a scale of 0.01 is held at a tenth", 0.01, 0.5, {0.5, 0.5}, {455, 230, 90, 40, 20}},
      {"off centre", 0.5, 0.0, {0.25, 1.0}, {50, 350, 450, 200, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RoomLook look = look_with(std::nullopt);
    // Padding is taken from the shorter side, so 0.1 means 50 px here and not 100.
    look.padding = 0.1;
    look.screen_scale = c.scale;
    look.screen_radius = c.radius;
    look.screen_centre = c.centre;
    const std::optional<KitPreview> preview = kit_preview(look, 0, 1000, 500, false);
    ASSERT_TRUE(preview && preview->screen);
    // Left can be negative: at twice the area the screen is 1800 px wide around the centre at 500,
    // so it starts at -400 and runs past the canvas on both sides.
    EXPECT_NEAR(preview->screen->left, c.screen.left, 0.01);
    EXPECT_NEAR(preview->screen->top, c.screen.top, 0.01);
    EXPECT_NEAR(preview->screen->width, c.screen.width, 0.01);
    EXPECT_NEAR(preview->screen->height, c.screen.height, 0.01);
    EXPECT_NEAR(preview->screen->radius, c.screen.radius, 0.01);
    EXPECT_FALSE(preview->camera);
    EXPECT_FALSE(preview->bubble) << "arrangement 0 has no bubble";
  }
}

// The wide shapes are 16:9, so a height of 100 gives a width of 177.78 and a left edge of 500 -
// 88.89 = 411.11. The shapes differ in the radius: 18 for rounded, 50 for circle and pill, 0 for
// rect.
TEST(KitPreview, TheCameraAloneOrAsABubble) {
  const struct {
    const char* name;
    LayoutShape shape;
    bool visible;
    double relative;
    float canvas_height;
    std::optional<PreviewBox> bubble;
  } cases[] = {
      // Centred at (0.5, 0.5) of a 1000 by 500 canvas (a height of 0.2 there is 100 px).
      {"rounded", LayoutShape::rounded, true, 0.2, 500, PreviewBox{411.11f, 200, 177.78f, 100, 18}},
      {"circle", LayoutShape::circle, true, 0.2, 500, PreviewBox{450, 200, 100, 100, 50}},
      {"pill", LayoutShape::pill, true, 0.2, 500, PreviewBox{411.11f, 200, 177.78f, 100, 50}},
      {"rect", LayoutShape::rect, true, 0.2, 500, PreviewBox{411.11f, 200, 177.78f, 100, 0}},
      {"held at 10 px", LayoutShape::circle, true, 0.001, 500, PreviewBox{495, 245, 10, 10, 5}},
      {"held at the canvas", LayoutShape::circle, true, 3, 500, PreviewBox{250, 0, 500, 500, 250}},
      {"hidden in the layout", LayoutShape::circle, false, 0.2, 500, std::nullopt},
      {"a canvas too short for any bubble", LayoutShape::circle, true, 0.2, 8, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RoomLook look = look_with(std::nullopt);
    look.bubble.shape = c.shape;
    look.bubble.visible = c.visible;
    look.bubble.relativeHeight = c.relative;
    look.bubble.center = {0.5, 0.5};
    // Arrangement 1 is what asks for the bubble; the screen is laid out beside it whether or not
    // the bubble appears.
    const std::optional<KitPreview> preview = kit_preview(look, 1, 1000, c.canvas_height, false);
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->screen);
    EXPECT_EQ(preview->description.substr(0, 14), "screen+bubble ") << "the word stays, bubble or not";
    // Must be an ASSERT: the lines after it dereference both optionals, and a mismatch would read
    // an empty one.
    ASSERT_EQ(preview->bubble.has_value(), c.bubble.has_value());
    if (!c.bubble) continue;
    EXPECT_NEAR(preview->bubble->left, c.bubble->left, 0.01);
    EXPECT_NEAR(preview->bubble->top, c.bubble->top, 0.01);
    EXPECT_NEAR(preview->bubble->width, c.bubble->width, 0.01);
    EXPECT_NEAR(preview->bubble->height, c.bubble->height, 0.01);
    EXPECT_NEAR(preview->bubble->radius, c.bubble->radius, 0.01);
  }

  // The camera alone fills the padded area. On 800x400 a padding of 0.05 is 20 px, which leaves
  // 760 by 360, and a radius of 0.5 is half the shorter side, 180.
  RoomLook look = look_with(std::nullopt);
  look.padding = 0.05;
  look.camera_radius = 0.5;
  const std::optional<KitPreview> alone = kit_preview(look, 2, 800, 400, false);
  ASSERT_TRUE(alone && alone->camera);
  EXPECT_FALSE(alone->screen);
  EXPECT_FALSE(alone->bubble);
  EXPECT_NEAR(alone->camera->left, 20, 0.01);
  EXPECT_NEAR(alone->camera->width, 760, 0.01);
  EXPECT_NEAR(alone->camera->height, 360, 0.01);
  EXPECT_NEAR(alone->camera->radius, 180, 0.01);
  EXPECT_EQ(alone->description, "camera canvas 800x400 backdrop #224466 lower-third false logo false");

  // The overlays are asked for here, and still there is no preview: the arrangement is checked
  // before anything is laid out.
  EXPECT_FALSE(kit_preview(look, kStageNeither, 800, 400, true)) << "nothing to frame";
}

// Checks the overlays' numbers at one canvas size, then their limits, then what the description
// says for the other backdrops.
TEST(KitPreview, TheOverlaysAndTheBackdropWords) {
  RoomLook look = look_with(std::nullopt);
  look.logo = "/kit/logo.png";
  look.backdrop = backdrop::Gradient{"#000000", "#FFFFFF", 45};
  std::optional<KitPreview> on = kit_preview(look, 0, 1000, 400, true);
  ASSERT_TRUE(on && on->lower_third && on->logo);
  // L = 400 × 0.05 = 20 px.
  EXPECT_NEAR(on->lower_third->left, 60, 0.01);
  // The top edge sits at 0.72 of the height, 400 × 0.72 = 288, and the left edge above at 0.06 of
  // the width, 1000 × 0.06 = 60.
  EXPECT_NEAR(on->lower_third->top, 288, 0.01);
  EXPECT_NEAR(on->lower_third->size, 20, 0.01);
  // The bar is 0.3 and the side padding 0.6 of the 20 px title, hence 6 and 12.
  EXPECT_NEAR(on->lower_third->bar, 6, 0.01);
  EXPECT_NEAR(on->lower_third->pad_x, 12, 0.01);
  // The logo box is a tenth of the canvas's height and 2.5 times as wide, so 40 by 100 here; its
  // distance from the right edge comes from the width, 1000 × 0.04 = 40.
  EXPECT_NEAR(on->logo->width, 100, 0.01);
  EXPECT_NEAR(on->logo->height, 40, 0.01);
  EXPECT_NEAR(on->logo->right, 40, 0.01);
  EXPECT_EQ(on->description, "screen canvas 1000x400 backdrop #000000->#FFFFFF lower-third true logo true");
  // The title's size is held to 10 … 30 px; the bar never under 3.
  EXPECT_NEAR(kit_preview(look, 0, 100, 100, true)->lower_third->size, 10, 0.01);
  // Without the upper limit 5 % of 2000 would be 100 px; in the line above, 5 % of 100 would be 5.
  EXPECT_NEAR(kit_preview(look, 0, 4000, 2000, true)->lower_third->size, 30, 0.01);

  // The look still has its logo, so this shows that `overlays` governs the logo as well as the
  // lower third, in the boxes and in the text.
  const std::optional<KitPreview> off = kit_preview(look, 0, 1000, 400, false);
  ASSERT_TRUE(off);
  EXPECT_FALSE(off->lower_third);
  EXPECT_FALSE(off->logo);
  EXPECT_EQ(off->description, "screen canvas 1000x400 backdrop #000000->#FFFFFF lower-third false logo false");

  look.backdrop = backdrop::Image{"/kit/back.png"};
  // With overlays on and no logo in the look, the two words in the description part ways: the
  // lower third is there and the logo is not.
  look.logo.reset();
  EXPECT_EQ(kit_preview(look, 0, 10, 10, true)->description,
            "screen canvas 10x10 backdrop picture lower-third true logo false");
  look.backdrop = backdrop::None{};
  EXPECT_EQ(kit_preview(look, 0, 10, 10, false)->description,
            "screen canvas 10x10 backdrop none lower-third false logo false");
}

// Covers the three helpers that work apart from the layout, mostly at the edges of what they
// accept.
TEST(KitPreview, ColoursTitlesAndGradientDirections) {
  const struct {
    const char* text;
    std::uint32_t rgb;
  } colours[] = {{"#FF8800", 0xFF8800}, {"ff880080", 0xFF8800}, {"  #0a0B0c ", 0x0A0B0C},
                 {"orange", 0x000000},  {"", 0x000000},         {"#FFF", 0x000000}};
  // Alpha is ignored, surrounding spaces and a missing "#" are accepted, and the three-digit form
  // does not parse, so it comes out black like the empty text.
  for (const auto& c : colours) EXPECT_EQ(opaque_rgb(c.text), c.rgb) << c.text;

  const struct {
    double angle;
    float direction;
  } angles[] = {{0, 180}, {90, 270}, {180, 0}, {270, 90}, {-90, 90}, {720, 180}, {std::nan(""), 180}};
  // An angle of 180 must come out as 0 and not 360, and -90 and 270 name the same direction. No
  // number gives the same answer as an angle of 0.
  for (const auto& a : angles) EXPECT_FLOAT_EQ(gradient_direction(a.angle), a.direction) << a.angle;

  // With both names present the project's wins.
  EXPECT_EQ(lower_third_title("Talk", "Script"), "Talk");
  EXPECT_EQ(lower_third_title(std::nullopt, "Launch notes"), "Launch notes");
  // A script name of spaces counts as missing, so the placeholder appears instead of an empty bar.
  EXPECT_EQ(lower_third_title(std::nullopt, "  "), "Your title");
  EXPECT_EQ(lower_third_title(std::nullopt, std::nullopt), "Your title");
}

}  // namespace
}  // namespace corvelin::app::record
