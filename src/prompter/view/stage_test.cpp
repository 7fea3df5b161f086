/*
 * Renders stages into bitmaps and reads single pixels back, next to direct checks of the rectangle
 * and colour functions. The fixture holds one model that a test changes between calls to draw, so
 * settings carry over from step to step within a test. draw follows the same order as real use:
 * script area, text layout for that area, then build_stage. Expected values are worked out from
 * positions and opacities, with tolerances where blending rounds.
 */
#include "prompter/view/stage.h"

#include <gtest/gtest.h>

#include "ui/testing/test_fonts.h"
#include "ui/text/text_system.h"
#include "ui/window/render_image.h"

namespace corvelin::prompter {
namespace {

// Channels widened to int, so comparisons and differences in the checks stay signed.
struct Rgb8 {
  int r, g, b, a;
};
Rgb8 pixel(const ui::Bitmap& b, int x, int y) {
  // One pixel is a 32-bit word with alpha in the top byte, then red, green and blue: 0xFF00FF00 is
  // opaque green.
  const std::uint32_t p = b.at(x, y);
  return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF),
          static_cast<int>(p >> 24)};
}

class StageTest : public ::testing::Test {
 protected:
  // Fonts come first, since text can't be shaped without them. Edge fades and progress bar are
  // switched off because they would tint the sampled pixels; tests that need them turn them on
  // again.
  void SetUp() override {
    ASSERT_TRUE(ui::testing::register_test_fonts());
    model.shown = true;
    model.look.edgeBlurEnabled = false;
    model.look.showProgressBar = false;
    model.look.cueColorHex = "00FF00";
    model.look.cueOpacity = 1;
    model.look.cueThickness = 4;
    model.generation = 1;
  }

  // The layout is built for the script's rectangle and not for the window, and is left null
  // without chapters, which is what brings up the no-script message. The scale is 1, so layout
  // units and bitmap pixels coincide.
  ui::Bitmap draw(float w = 400, float h = 200) {
    StageInput in;
    in.model = &model;
    const Rect area = script_area(model.overlay, model.look.mirror, w, h);
    if (!model.chapters.empty()) {
      in.layout = std::make_shared<TextLayout>(build_text_layout(
          model, static_cast<float>(area.width), static_cast<float>(area.height), ui::TextSystem::shared()));
    }
    // std::get throws if the model answers with another message, so a change there fails the test
    // loudly.
    in.report = std::get<FromPrompter::State>(model.state(0).value).state;
    in.width = w;
    in.height = h;
    // The blue channel is 128 and the others 0, which makes untouched stage easy to tell from the
    // green cue.
    in.background = 0x000080;
    return ui::render_to_image([&] { return build_stage(in); }, {w, h}, 1);
  }

  PrompterModel model;
};

TEST_F(StageTest, CueLineSitsAtTheCuePosition) {
  // In a height of 200 the centre is 100, and 4 thick covers 98 to 102: row 100 is inside, row 90
  // outside.
  model.look.cuePosition = 0.5;
  const ui::Bitmap b = draw();
  const Rgb8 on = pixel(b, 200, 100);
  EXPECT_EQ(on.g, 255);
  EXPECT_EQ(on.r, 0);
  const Rgb8 off = pixel(b, 200, 90);
  EXPECT_EQ(off.b, 128) << "the stage colour around it";
}

TEST(ScriptArea, ByOverlayLayoutAndMirror) {
  struct Case {
    const char* name;
    OverlayMode mode;
    OverlayLayout layout;
    ScriptSide side;
    bool mirror;
    Rect expected;
  };
  const Case cases[] = {
      {"off", OverlayMode::off, OverlayLayout::sideBySide, ScriptSide::right, false, {0, 0, 1000, 600}},
      {"capture overlay", OverlayMode::capture, OverlayLayout::overlay, ScriptSide::left, true, {0, 0, 1000, 600}},
      {"side by side right",
       OverlayMode::capture,
       OverlayLayout::sideBySide,
       ScriptSide::right,
       false,
       {700, 0, 300, 600}},
      {"side by side right mirrored",
       OverlayMode::capture,
       OverlayLayout::sideBySide,
       ScriptSide::right,
       true,
       {0, 0, 300, 600}},
      {"side by side left", OverlayMode::capture, OverlayLayout::sideBySide, ScriptSide::left, false, {0, 0, 300, 600}},
      {"picture in picture", OverlayMode::capture, OverlayLayout::pip, ScriptSide::left, false, {630, 340, 350, 240}},
      {"picture in picture mirrored",
       OverlayMode::capture,
       OverlayLayout::pip,
       ScriptSide::left,
       true,
       {20, 340, 350, 240}},
  };
  for (const Case& c : cases) {
    OverlaySettings overlay;
    overlay.mode = c.mode;
    overlay.layout = c.layout;
    overlay.scriptSide = c.side;
    // Set for each case, though only side by side reads it: 0.3 of 1000 gives the 300 wide column.
    overlay.splitPosition = 0.3;
    const Rect got = script_area(overlay, c.mirror, 1000, 600);
    EXPECT_NEAR(got.x, c.expected.x, 1e-9) << c.name;
    EXPECT_NEAR(got.y, c.expected.y, 1e-9) << c.name;
    EXPECT_NEAR(got.width, c.expected.width, 1e-9) << c.name;
    EXPECT_NEAR(got.height, c.expected.height, 1e-9) << c.name;
  }
}

TEST_F(StageTest, StageColourComesFromTheKitOrTheBackground) {
  EXPECT_EQ(stage_colour(model, 0x000080), ui::to_hsla(ui::Rgba{0, 0, 128 / 255.0f, 1}));
  // One colour is written with a leading # and the others without; both forms have to parse for
  // the kit to count.
  model.colours = PrompterColours{"#ff0000", "ffffff", "00ff00", std::nullopt, {}};
  EXPECT_EQ(stage_colour(model, 0x000080), ui::to_hsla(ui::Rgba{1, 0, 0, 1}));
  model.colours->text = "nope";  // one bad colour and none of the kit's count
  EXPECT_EQ(stage_colour(model, 0x000080), ui::to_hsla(ui::Rgba{0, 0, 128 / 255.0f, 1}));
}

TEST_F(StageTest, CueOpacityFollowsTheVoiceConfidenceWhileTracking) {
  model.look.cuePosition = 0.5;
  model.voice_on = true;
  model.voice_state = VoiceSyncState::tracking;
  // The low confidence is raised to the floor: 0.35 * 255 is about 89. The high one is used as it
  // is: 0.9 * 255 is about 230.
  for (const auto& [confidence, green] : std::vector<std::pair<double, int>>{{0.1, 89}, {0.9, 230}}) {
    model.voice_confidence = confidence;
    const ui::Bitmap b = draw();
    EXPECT_NEAR(pixel(b, 100, 100).g, green, 2) << confidence;
  }
  model.voice_state = VoiceSyncState::holding;
  EXPECT_EQ(pixel(draw(), 100, 100).g, 255) << "full strength unless tracking";
}

TEST_F(StageTest, ProgressBarSitsAboveTheClocksBarWhenItShows) {
  model.look.cueEnabled = false;
  model.look.showProgressBar = true;
  model.chapters = {"a b c d"};
  model.offset = 0;
  model.content_height = 400;
  model.viewport_height = 200;
  for (const bool clocks : {false, true}) {
    model.look.showClocks = clocks;
    // Filled in by hand instead of through draw, to set the progress directly. There is no layout,
    // and the chapters keep the no-script message away, so just the bars are painted.
    StageInput in;
    in.model = &model;
    in.report.progress = 0.5;
    in.width = 400;
    in.height = 200;
    in.background = 0x000000;
    const ui::Bitmap b = ui::render_to_image([&] { return build_stage(in); }, {400, 200}, 1);
    // The bar is 3 high, so it covers rows 197 to 199, or 161 to 163 above the clocks; the sample
    // is its middle row, 198 or 162.
    const int bar = clocks ? 200 - 36 - 2 : 200 - 2;
    // White at 0.3 over black gives about 76. Half of 400 is 200, so x 50 is on the bar and x 250
    // past its end.
    EXPECT_GT(pixel(b, 50, bar).r, 60) << clocks << ": the bar, white at 0.3";
    EXPECT_LT(pixel(b, 250, bar).r, 20) << clocks << ": half the width";
    if (clocks) {
      EXPECT_LT(pixel(b, 50, 199).r, 60) << "the clocks bar below it is dark";
    }
  }
}

TEST_F(StageTest, ScanLinesFadesAndThePictureInPictureBox) {
  model.look.cueEnabled = false;
  model.look.scanlinesEnabled = true;
  model.look.scanlinesOpacity = 1;
  model.look.scanlinesSpacing = 4;
  const ui::Bitmap lines = draw(100, 40);
  for (int y : {0, 4, 8, 36}) EXPECT_EQ(pixel(lines, 50, y).b, 0) << "scan line at " << y;
  for (int y : {1, 2, 5}) EXPECT_EQ(pixel(lines, 50, y).b, 128) << "stage at " << y;

  // Over captured video the root is clear and the fades are the stage colour at the background opacity.
  model.look.scanlinesEnabled = false;
  model.look.edgeBlurEnabled = true;
  // A quarter of 200 makes each fade 50 high. Rows 25 and 174 lie about halfway through theirs,
  // hence an alpha near 128, and row 100 is clear of both.
  model.look.edgeBlurHeight = 0.25;
  model.overlay.mode = OverlayMode::capture;
  model.overlay.bgOpacity = 1;
  const ui::Bitmap fade = draw(100, 200);
  EXPECT_GT(pixel(fade, 50, 0).a, 240);
  EXPECT_NEAR(pixel(fade, 50, 25).a, 128, 12);
  EXPECT_LT(pixel(fade, 50, 49).a, 12);
  EXPECT_EQ(pixel(fade, 50, 100).a, 0);
  EXPECT_NEAR(pixel(fade, 50, 174).a, 128, 12);

  model.look.edgeBlurEnabled = false;
  model.overlay.layout = OverlayLayout::pip;
  model.chapters = {"x"};
  // The box starts at (630, 340), so x 600 is outside it and (631, 341) falls in the corner cut
  // off by the radius of 12. Inside, 0.7 * 255 is about 178.
  const ui::Bitmap pip = draw(1000, 600);
  EXPECT_NEAR(pixel(pip, 700, 500).a, 178, 3) << "the box is black at 0.7";
  EXPECT_EQ(pixel(pip, 600, 500).a, 0);
  EXPECT_EQ(pixel(pip, 631, 341).a, 0) << "its corners are rounded";
}

TEST_F(StageTest, CountdownAndNoScript) {
  model.look.cueEnabled = false;
  const ui::Bitmap empty = draw(600, 300);
  // Counts bright pixels over a region, because exact glyph positions depend on the font.
  int bright = 0;
  for (int y = 100; y < 200; ++y)
    for (int x = 100; x < 500; ++x) bright += pixel(empty, x, y).r > 60;
  EXPECT_GT(bright, 200) << "the no-script texts in the middle";
  EXPECT_EQ(pixel(empty, 5, 5).b, 128);

  model.chapters = {"x"};
  model.countdown = Countdown{3, 1};
  const ui::Bitmap counting = draw(600, 400);
  // The overlay is black at 0.7, leaving 0.3 of the stage's blue: 128 * 0.3 is about 38.
  EXPECT_NEAR(pixel(counting, 5, 5).b, 38, 3) << "the stage darkened by the overlay";
  int digit = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 200; x < 400; ++x) digit += pixel(counting, x, y).r > 200;
  EXPECT_GT(digit, 1000) << "a 120-point digit";
}

TEST_F(StageTest, MirrorFlipsTheWholeStage) {
  // The arrow touches just the left edge, so it shows which way round the stage is. In a width of
  // 200, column x moves to 199 - x, which takes 2 to 197.
  model.look.cueStyle = CueStyle::arrow;
  model.look.cuePosition = 0.5;
  const ui::Bitmap plain = draw(200, 100);
  EXPECT_EQ(pixel(plain, 2, 50).g, 255);
  EXPECT_EQ(pixel(plain, 197, 50).g, 0);
  model.look.mirror = true;
  const ui::Bitmap mirrored = draw(200, 100);
  EXPECT_EQ(pixel(mirrored, 2, 50).g, 0);
  EXPECT_EQ(pixel(mirrored, 197, 50).g, 255);
}

}  // namespace
}  // namespace corvelin::prompter
