/*
 * Checks the renderer by reading pixels back and by watching its counters. The pixel tests work
 * out the expected colours and positions from the motion's own values and compare them with what
 * draw() or composite_layer() leaves in the frame. The cache tests call image() or draw()
 * repeatedly and follow layers_built(), images_drawn() and bytes_held() step by step, so the order
 * of calls within such a test matters. The last test goes through built_in_graphics instead of the
 * renderer's own interface.
 */
#include "media/render/section_card/section_card_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/limited_cache.h"
#include "core/model/graphic_content.h"
#include "core/section_card/section_card_motion.h"
#include "core/section_card/section_card_props.h"
#include "media/render/section_card/built_in_graphics.h"
#include "media/text/testing/test_font_config.h"

namespace corvelin::section_card {
namespace {

constexpr double kLength = 6;  // seconds: at rest from 0.97 to 5.12, cursor lit until 1.5, unlit to 2.03
// Both times lie in the resting span, so frames taken at them differ by the cursor alone.
constexpr double kLit = 1.2, kUnlit = 1.7;

struct CardFrame {
  std::uint32_t width, height;
};
// One even and one odd size: at 161 by 93 the centre of the zoom falls in the middle of a pixel
// instead of between two.
constexpr CardFrame kCardFrames[] = {{160, 90}, {161, 93}};

SectionCardMotion motion_of(const CardFrame& f) {
  // Uses height over width, the same ratio that SectionCardRenderer::image() passes.
  return SectionCardMotion::create(kLength, double(f.height) / f.width);
}

// No text at all: the card draws its background and bands only.
SectionCardProps blank_card() {
  auto props = SectionCardProps::defaults();
  props.cursor = false;
  // Pure, distinct colours tell the bands apart in a pixel, and the opaque background lands on
  // whole bytes: 51, 102, 153.
  props.colors.accent = RGBA{1, 0, 0, 1};
  props.colors.band2 = RGBA{0, 1, 0, 1};
  props.colors.band3 = RGBA{0, 0, 1, 1};
  props.colors.background = RGBA{0.2, 0.4, 0.6, 1};
  return props;
}

// Inherits the switched-off cursor from blank_card(); tests that need one turn it on themselves.
SectionCardProps titled(std::string title) {
  auto props = blank_card();
  props.title = std::move(title);
  return props;
}

// The row counts from the top, as the bitmap stores it.
std::array<std::uint8_t, 4> at(const text::Bitmap& b, std::uint32_t x, std::uint32_t row) {
  const auto* p = b.data.data() + 4 * (std::size_t(row) * b.width + x);
  return {p[0], p[1], p[2], p[3]};
}

// Does not premultiply, so it matches frame bytes only for opaque colours, which is what
// blank_card() sets.
std::array<std::uint8_t, 4> bytes(const RGBA& c) {
  const auto byte = [](double v) { return std::uint8_t(std::lround(v * 255)); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// Allows a difference of 1 per channel for rounding.
bool near(const std::array<std::uint8_t, 4>& a, const std::array<std::uint8_t, 4>& b) {
  for (int i = 0; i < 4; ++i)
    if (std::abs(int(a[i]) - int(b[i])) > 1) return false;
  return true;
}

// Each test gets a new renderer, so its counters start at zero and its caches empty; shared()
// would carry state from one test to the next.
class SectionCardRendererTest : public ::testing::Test {
 protected:
  void SetUp() override { text::test_fonts::use_test_font_config(); }
  SectionCardRenderer renderer;
};

TEST_F(SectionCardRendererTest, OutsideTheCardTheFrameIsTransparent) {
  const auto props = titled("Outside");
  for (const auto& f : kCardFrames) {
    // Just before the start, exactly at the end, far beyond it and NaN all count as outside; the
    // card's length is therefore exclusive.
    for (const double t : {-1.0, -1e-9, kLength, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
      const auto frame = renderer.draw(props, motion_of(f), f.width, f.height, t);
      ASSERT_TRUE(frame) << t;
      EXPECT_EQ(frame->width, f.width);
      EXPECT_EQ(frame->height, f.height);
      EXPECT_EQ(frame->data, std::vector<std::uint8_t>(std::size_t(f.width) * f.height * 4, 0)) << t;
    }
  }
}

TEST_F(SectionCardRendererTest, SizesRoundHalvesAwayFromZeroAndUnderTwoGiveNothing) {
  struct Case {
    double width, height;
    std::optional<CardFrame> frame;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The pair 2.5 and 2.49 shows the rounding on each side: 3 by 2. In the last case 4.5 must
  // become 5, which rounding halves to even would make 4. The huge sizes must be refused without
  // overflowing, and NaN must not pass as a size.
  const Case cases[] = {{1.4, 1000, {}},
                        {1000, 1.49, {}},
                        {2.5, 2.49, CardFrame{3, 2}},
                        {2, 2, CardFrame{2, 2}},
                        {-5, 10, {}},
                        {nan, 10, {}},
                        {10, nan, {}},
                        {1e9, 1e9, {}},
                        {1e300, 2, {}},
                        {3.5, 4.5, CardFrame{4, 5}}};
  const auto props = blank_card();
  for (const auto& c : cases) {
    const auto frame = renderer.draw(props, SectionCardMotion::create(kLength, 0.5625), c.width, c.height, kLit);
    ASSERT_EQ(frame.has_value(), c.frame.has_value()) << c.width << " x " << c.height;
    if (!frame) continue;
    EXPECT_EQ(frame->width, c.frame->width);
    EXPECT_EQ(frame->height, c.frame->height);
    EXPECT_EQ(frame->data.size(), std::size_t(c.frame->width) * c.frame->height * 4);
  }
}

TEST_F(SectionCardRendererTest, AtRestACardWithoutTextIsItsBackground) {
  const auto props = blank_card();
  for (const auto& f : kCardFrames) {
    // At 3 seconds no wipe or band is active, so each pixel must equal the background exactly,
    // with no tolerance.
    const auto frame = renderer.draw(props, motion_of(f), f.width, f.height, 3.0);
    ASSERT_TRUE(frame);
    for (std::uint32_t row = 0; row < f.height; ++row)
      for (std::uint32_t x = 0; x < f.width; ++x)
        ASSERT_EQ(at(*frame, x, row), bytes(props.colors.background)) << x << ", " << row;
  }
}

// Along the middle row: the bands over everything, the last drawn on top; elsewhere the background left of
// the entrance wipe's edge and nothing right of it.
TEST_F(SectionCardRendererTest, MidEntranceShowsBackgroundLeftOfTheEdgeAndBandsUnmaskedInTheirOrder) {
  const auto props = blank_card();
  for (const auto& f : kCardFrames) {
    const auto motion = motion_of(f);
    for (const double t : {0.25, 0.4, 0.55}) {
      const auto reveal = motion.reveal(t);
      ASSERT_TRUE(reveal.wipe_in);
      const auto bands = motion.bands(t);
      // At least two bands are needed for the drawing order to be tested at all.
      ASSERT_GE(bands.size(), 2u) << t;
      const auto frame = renderer.draw(props, motion, f.width, f.height, t);
      ASSERT_TRUE(frame);
      const double W = f.width, H = f.height;
      const std::uint32_t row = f.height / 2;
      // Height of the row's centre above the bottom: for 90 rows, row 45 lies at 44.5.
      const double y = H - row - 0.5;  // upwards
      // Works out the slanted edge separately from the renderer's Edge, so a mistake there is not
      // repeated here.
      const auto edge_x = [&](const SectionCardMotionBand& b) {
        return (b.position - b.slant / 2) * W + b.slant * W * y / H;
      };
      int checked = 0;
      for (std::uint32_t x = 0; x < f.width; ++x) {
        const double cx = x + 0.5;
        // Pixels within 2 of an edge may be partly covered and have no single expected colour, so
        // they are left out.
        const auto clear_of = [&](double e) { return std::abs(cx - e) > 2; };
        std::optional<std::array<std::uint8_t, 4>> expected;
        bool ambiguous = !clear_of(edge_x(*reveal.wipe_in));
        // Goes through the bands in drawing order, so a later band replaces the expectation of an
        // earlier one, just as it paints over it.
        for (const auto& b : bands) {
          const double e = edge_x(b.band);
          ambiguous |= !clear_of(e) || !clear_of(e + 0.46 * W);
          const RGBA& c = b.index == 0 ? props.colors.accent : b.index == 1 ? props.colors.band2 : props.colors.band3;
          if (cx > e && cx < e + 0.46 * W) expected = bytes(c);
        }
        if (ambiguous) continue;
        // No band here, so the wipe decides. Bands were looked at first because they also show
        // where the background is not yet revealed.
        if (!expected)
          expected =
              cx < edge_x(*reveal.wipe_in) ? bytes(props.colors.background) : std::array<std::uint8_t, 4>{0, 0, 0, 0};
        EXPECT_TRUE(near(at(*frame, x, row), *expected)) << "t " << t << " x " << x;
        ++checked;
      }
      // Guards against a test that passes because nearly every pixel was skipped as ambiguous.
      EXPECT_GT(checked, int(f.width) / 2);
    }
  }
}

// One opaque white layer pixel, composited at content progress 0, 0.5 and 1: its ink lands where the content
// transform takes it, with the opacity of the progress.
TEST(SectionCardCompositeTest, ContentProgressMovesAMarkedPixelByTheContentTransform) {
  for (const auto& f : kCardFrames) {
    const std::uint32_t px = f.width / 4, row = f.height / 3;
    SectionCardRendererLayer layer;
    layer.bitmap = text::Bitmap{std::vector<std::uint8_t>(std::size_t(f.width) * f.height * 4, 0), f.width, f.height};
    std::fill_n(layer.bitmap.data.begin() + 4 * (std::size_t(row) * f.width + px), 4, 255);
    // Row from the top turned into a height from the bottom: at 160 by 90, row 30 becomes 59.
    const std::int64_t y_up = std::int64_t(f.height) - 1 - row;
    // The box has to enclose the marked pixel, since compositing visits only the area around the
    // ink.
    layer.ink = InkBox{px, px + 1, y_up, y_up + 1};
    const double W = f.width, H = f.height;
    for (const double cp : {0.0, 0.5, 1.0}) {
      auto canvas = text::Canvas::create(f.width, f.height);
      composite_layer(canvas, layer, cp, {});
      // Total alpha and its first moments; dividing by the total gives the centre of the painted
      // ink.
      double sum = 0, sx = 0, sy = 0;
      for (std::uint32_t j = 0; j < f.height; ++j)
        for (std::uint32_t i = 0; i < f.width; ++i) {
          const float a = canvas.pixels[4 * (std::size_t(j) * f.width + i) + 3];
          EXPECT_FLOAT_EQ(canvas.pixels[4 * (std::size_t(j) * f.width + i)], a);  // white stays white
          sum += a;
          sx += a * (i + 0.5);
          sy += a * (H - j - 0.5);
        }
      // The transform written out again, independently of the renderer: at cp = 0.5 and width 160,
      // k is 0.99 and d is 2.
      const double k = 0.98 + 0.02 * cp, d = 0.025 * W * (1 - cp);
      // At zero progress the opacity is zero, so nothing is painted and the centre below would be
      // 0 / 0.
      if (cp == 0) {
        EXPECT_EQ(sum, 0);
        continue;
      }
      // For cp = 0.5 the expected total is 0.5 × 0.9801, about 0.49.
      EXPECT_NEAR(sum, cp * k * k, 1e-3) << cp;  // bilinear sampling spreads the pixel over k² of area
      // The tent's centre found from whole-pixel samples: within a hundredth of a pixel.
      EXPECT_NEAR(sx / sum, W / 2 + k * (px + 0.5 - W / 2), 0.01) << cp;
      // At 160 by 90 and cp = 0.5, the pixel's centre goes from height 59.5 to 45 + 0.99 × 14.5 -
      // 2 = 57.355.
      EXPECT_NEAR(sy / sum, H / 2 + k * (y_up + 0.5 - H / 2) - d, 0.01) << cp;
      if (cp == 1) {
        // At full progress the layer is copied one to one, so the mark must sit on its own pixel
        // undiminished.
        EXPECT_FLOAT_EQ(canvas.pixels[4 * (std::size_t(row) * f.width + px) + 3], 1.0f);
      }
    }
  }
}

TEST_F(SectionCardRendererTest, TheCursorShowsInTheAccentOnlyWhenLitAndAsked) {
  auto props = titled("Cursor");
  props.cursor = true;
  // Counts exact matches only; pixels at the cursor's rim that are blended with the background are
  // not included.
  const auto count_accent = [&](const text::Bitmap& b) {
    int n = 0;
    for (std::uint32_t row = 0; row < b.height; ++row)
      for (std::uint32_t x = 0; x < b.width; ++x) n += at(b, x, row) == bytes(props.colors.accent);
    return n;
  };
  for (const auto& f : kCardFrames) {
    const auto motion = motion_of(f);
    const auto lit = renderer.draw(props, motion, f.width, f.height, kLit);
    const auto unlit = renderer.draw(props, motion, f.width, f.height, kUnlit);
    ASSERT_TRUE(lit && unlit);
    EXPECT_GT(count_accent(*lit), 0);
    // No accent at all while unlit also shows that the text itself does not use that colour, so
    // the count above comes from the cursor.
    EXPECT_EQ(count_accent(*unlit), 0);
    auto off = props;
    off.cursor = false;
    // Switching the cursor off must give the very bytes of the unlit phase, even at a time when it
    // would be lit.
    EXPECT_EQ(renderer.draw(off, motion, f.width, f.height, kLit)->data, unlit->data);
  }
}

TEST_F(SectionCardRendererTest, AnImageAtRestIsDrawnOncePerCursorStateAndAnAbsenceIsCached) {
  auto props = titled("Rest");
  props.cursor = true;
  const auto first = renderer.image(props, 160, 90, kLit, kLength);
  // 160.2 rounds to 160 and 1.3 seconds is still in the lit phase, so this call has the same key
  // as the first.
  const auto again = renderer.image(props, 160.2, 90, kLit + 0.1, kLength);
  ASSERT_TRUE(first && again);
  // Compares the identity of the pictures, not their pixels: the second call must hand back the
  // kept one.
  EXPECT_EQ(first->shared_node(), again->shared_node());
  EXPECT_EQ(renderer.images_drawn(), 1u);
  const auto unlit = renderer.image(props, 160, 90, kUnlit, kLength);
  ASSERT_TRUE(unlit);
  EXPECT_NE(unlit->shared_node(), first->shared_node());
  EXPECT_EQ(renderer.images_drawn(), 2u);

  // Mid-entrance frames are drawn each time and never cached.
  EXPECT_TRUE(renderer.image(props, 160, 90, 0.3, kLength));
  EXPECT_EQ(renderer.images_drawn(), 2u);

  // Too large to draw: the absence is kept like a picture.
  EXPECT_FALSE(renderer.image(props, 1e6, 1e6, 3.0, kLength));
  EXPECT_FALSE(renderer.image(props, 1e6, 1e6, 3.0, kLength));
  // The counter rises for the stored absence as well, once for the two calls.
  EXPECT_EQ(renderer.images_drawn(), 3u);
  // Refused before a key is made, so neither the cache nor the counter changes.
  EXPECT_FALSE(renderer.image(props, 1.99, 90, 3.0, kLength));
  EXPECT_EQ(renderer.images_drawn(), 3u);
}

TEST_F(SectionCardRendererTest, TheCachesCountTheBytesOfTheLayersAndPicturesTheyKeep) {
  const auto props = titled("Held");
  ASSERT_TRUE(renderer.image(props, 160, 90, kUnlit, kLength));
  // Four bytes per pixel: 57,600 for this size.
  constexpr std::uint64_t kFrame = 160 * 90 * 4;
  EXPECT_EQ(renderer.bytes_held(), 2 * kFrame);               // the text layer and the picture at rest
  ASSERT_TRUE(renderer.image(props, 160, 90, 0.3, kLength));  // mid-entrance: drawn on the same layer, not kept
  EXPECT_EQ(renderer.bytes_held(), 2 * kFrame);
  ASSERT_TRUE(renderer.image(titled("Other"), 320, 180, kUnlit, kLength));
  // 320 by 180 has four times the pixels, and again a layer and a picture are kept, while the
  // first pair stays.
  EXPECT_EQ(renderer.bytes_held(), 2 * kFrame + 2 * 4 * kFrame);
}

TEST_F(SectionCardRendererTest, LayersAreKeptPerContentAndTheSeventeenthEvictsTheFirst) {
  const CardFrame f = kCardFrames[1];
  const auto motion = motion_of(f);
  // Calls draw() rather than image(), so the cache of finished pictures cannot hide a layer that
  // was built again.
  const auto draw = [&](const SectionCardProps& p) { return *renderer.draw(p, motion, f.width, f.height, 3.0); };
  // One title more than cache_limit, so the last one pushes out Card 0, the oldest.
  for (int i = 0; i < 17; ++i) draw(titled("Card " + std::to_string(i)));
  EXPECT_EQ(renderer.layers_built(), 17u);
  draw(titled("Card 16"));
  EXPECT_EQ(renderer.layers_built(), 17u);
  // Card 0 was evicted and has to be built again, while Card 16 above was still found.
  draw(titled("Card 0"));
  EXPECT_EQ(renderer.layers_built(), 18u);

  // A band colour is part of the key: a new layer, drawing the same text.
  auto other = titled("Card 0");
  other.colors.band3 = RGBA{1, 1, 0, 1};
  // The changed card builds one layer, while the plain Card 0 is found; no band shows at 3
  // seconds, so the frames are equal.
  EXPECT_EQ(draw(other), draw(titled("Card 0")));
  EXPECT_EQ(renderer.layers_built(), 19u);

  // Before the text comes in no layer is needed.
  renderer.draw(titled("Early"), motion, f.width, f.height, 0.1);
  EXPECT_EQ(renderer.layers_built(), 19u);
}

TEST_F(SectionCardRendererTest, BuiltInGraphicsDrawOnlySectionCardsOfAtLeastTwoPixels) {
  // The card's settings travel as template parameters here, so this also covers reading them back
  // into props.
  GraphicContent card{std::string(template_name), titled("Built in").params(), std::nullopt, {}};
  const auto time = Time::from_seconds(3), length = Time::from_seconds(kLength);
  const auto picture = built_in_graphics::image(card, time, length, 32, 18);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->extent(), (Rect{0, 0, 32, 18}));
  EXPECT_FALSE(built_in_graphics::image(card, time, length, 1.4, 1000));
  EXPECT_FALSE(built_in_graphics::image(card, time, length, 32, 0));
  // The parameters stay the same and only the template name changes, which shows that the name
  // alone decides whether a card is drawn.
  for (const char* other : {"movingText", "lowerThird", "SectionCard", ""}) {
    auto content = card;
    content.template_name = other;
    EXPECT_FALSE(built_in_graphics::image(content, time, length, 32, 18)) << other;
  }
}

}  // namespace
}  // namespace corvelin::section_card
