/*
 * Checks the highlight geometry with small hand-computed cases, mostly by exact equality, so a
 * change to a padding, rounding or clamping rule shows up as a changed number. The cases run from
 * merging page rectangles into lines, through picture pixels, markers and placement, to box text,
 * clip attachment, the crop and the colours. Each test builds its own input and shares no state
 * with the others, so they can run in any order.
 */
#include "core/page_capture/highlight_boxes.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/model/clip.h"

namespace corvelin::page_capture {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(HighlightBoxes, OneBoxPerLine) {
  const std::vector<Rect> rects = {
      {200, 100, 50, 20},    // line 1, right part
      {10, 100, 100, 20},    // line 1, left part
      {10, 130, 80, 20},     // line 2
      {10, 125.5, 40, 0.5},  // too thin
      {kNaN, 100, 10, 10},   // no place
      {300, 112, 20, 20},    // overlaps line 1 by 8 of 20: a line of its own
      {5, 60, 30, 20},       // above everything
  };
  EXPECT_EQ(line_boxes(rects),
            (std::vector<Rect>{{5, 60, 30, 20}, {10, 100, 240, 20}, {300, 112, 20, 20}, {10, 130, 80, 20}}));
  EXPECT_TRUE(line_boxes({}).empty());
}

TEST(HighlightBoxes, UnionAndPicturePixels) {
  EXPECT_EQ(union_of({}), std::nullopt);
  const std::vector<Rect> one = {{1, 2, 3, 4}};
  EXPECT_EQ(union_of(one), (Rect{1, 2, 3, 4}));
  // Only the NaN coordinate is passed over, not its whole rectangle: the second one still
  // stretches the bottom to 10 + 1 = 11, which gives the height 11 - 2 = 9.
  const std::vector<Rect> two = {{1, 2, 3, 4}, {kNaN, 10, 1, 1}, {-1, 5, 1, 1}};
  EXPECT_EQ(union_of(two), (Rect{-1, 2, 5, 9}));

  const std::vector<Rect> page = {{10.001, 1000.125, 100.3333, 20}};
  // The origin is taken off before scaling: (1000.125 - 900) * 2 = 200.25, and the width 200.6666
  // rounds to 200.67.
  EXPECT_EQ(to_image(page, 0, 900, 2), (std::vector<Rect>{{20, 200.25, 200.67, 40}}));
}

TEST(HighlightBoxes, Markers) {
  const std::vector<Rect> boxes = {{10, 100, 200, 40}, {0, 0, 0, 10}, {1400, 5, 100, 10}};
  // The 40 high box grows by 8 on each side and 5 above and below, the 10 high one by 2 and 1.25,
  // so padding follows the line's height. The last marker would reach 1502 and is cut at 1440,
  // leaving 42. The box of zero width yields no marker.
  EXPECT_EQ(mark_boxes(boxes, 1440), (std::vector<MarkBox>{{{2, 95, 216, 50}, 9}, {{1398, 3.75, 42, 12.5}, 2.25}}));
  const std::vector<Rect> small = {{3, 0, 1, 2.5}};  // no limit; the radius at least 1
  EXPECT_EQ(mark_boxes(small, 0), (std::vector<MarkBox>{{{2.5, -0.3125, 2, 3.125}, 1}}));
}

TEST(HighlightBoxes, PlacementOverAPicture) {
  const std::vector<Rect> boxes = {{0, 100, 200, 40}, {100, 150, 300, 40}, {5, 5, 0, 10}};
  const HighlightPlacement p = HighlightPlacement::over(boxes, 1000, 1000).value();
  // Padding 8 by 5; the first is cut at the left edge.
  EXPECT_EQ(p.frame, (Rect{0, 95, 408, 100}));
  // Fractions are of the frame, not the picture: 208 / 408 = 0.5098 for the cut first line, and
  // (92 - 0) / 408 = 0.2255 for the second one's left edge.
  EXPECT_EQ(p.lines, (std::vector<Rect>{{0, 0, 0.5098, 0.5}, {0.2255, 0.5, 0.7745, 0.5}}));
  EXPECT_EQ(p.line_items(), (std::vector<std::string>{"0.0 0.0 0.5098 0.5", "0.2255 0.5 0.7745 0.5"}));

  const std::vector<Rect> zero = {{1, 1, 0, 5}, {1, 1, 5, -1}};
  EXPECT_EQ(HighlightPlacement::over(zero, 100, 100), std::nullopt);
  const std::vector<Rect> thin = {{10.25, 10.15625, 0.5, 1.25}};  // padded to exactly 10 to 11 across
  EXPECT_EQ(HighlightPlacement::over(thin, 100, 100)->frame, (Rect{10, 10, 2, 2}));
}

TEST(HighlightBoxes, BoxText) {
  EXPECT_EQ(box_text(Rect{10, 20, 300, 24}), "10.0 20.0 300.0 24.0");
  EXPECT_EQ(parse_box("10.0 20.0 300.0 24.0"), (Rect{10, 20, 300, 24}));
  EXPECT_EQ(parse_box("  1   2\n3 4.5 "), (Rect{1, 2, 3, 4.5}));
  for (std::string_view bad : {"1 2 3", "1 2 3 4 5", "1 2 0 4", "1 2 3 -4", "1 2 inf 4", "1 2 x 4", ""})
    EXPECT_EQ(parse_box(bad), std::nullopt) << bad;
  const Rect odd{0.1, -2.5e-7, 1e20, 3};
  // The text must keep enough digits for very small and very large numbers to read back as exactly
  // the same doubles.
  EXPECT_EQ(parse_box(box_text(odd)), odd);
}

TEST(HighlightBoxes, AttachedHighlights) {
  const auto highlight = [](std::string template_id, std::optional<std::string> on, std::optional<std::string> box) {
    GraphicContent g;
    g.template_name = "hyperframes";
    g.propsJSON = fmt::format(R"({{"composition":"h.html","template":"{}"}})", template_id);
    if (on) g.props["on"] = ParamValue::string(*on);
    if (box) g.props["onBox"] = ParamValue::string(*box);
    return Clip::create(ClipContent::graphic(std::move(g)), Time{}, Time::from_seconds(1));
  };
  // The id comes back trimmed; an id of blanks alone counts as missing below.
  EXPECT_EQ(attached(highlight("highlight", " clip_1 ", "1 2 3 4")),
            (std::pair<std::string, Rect>{"clip_1", Rect{1, 2, 3, 4}}));
  EXPECT_TRUE(attached(highlight("scrivala/highlight", "clip_1", "1 2 3 4")));
  EXPECT_FALSE(attached(highlight("callout", "clip_1", "1 2 3 4")));
  EXPECT_FALSE(attached(highlight("highlight", "  ", "1 2 3 4")));
  EXPECT_FALSE(attached(highlight("highlight", "clip_1", "1 2 3")));
  EXPECT_FALSE(attached(highlight("highlight", std::nullopt, "1 2 3 4")));
  EXPECT_FALSE(attached(Clip::create(ClipContent::media("m"), Time{}, Time::from_seconds(1))));
}

TEST(HighlightBoxes, CropToTheCanvas) {
  const double wide = 16.0 / 9;
  const Crop centred = framing_crop(Rect{0, 1480, 100, 40}, 1000, 3000, wide).value();
  // The canvas shape allows 1000 / (16 / 9) = 562.5 of the 3000 rows. Centred on the quote's
  // middle at 1500, the crop starts at 1218.75, and 1218.75 / 3000 = 0.40625.
  EXPECT_EQ(centred, (Crop{0, 0.40625, 0, 0.40625}));
  EXPECT_EQ(framing_crop(Rect{0, 1480, 100, 40}, 1000, 560, wide), std::nullopt);
  EXPECT_EQ(framing_crop(Rect{0, 2990, 100, 10}, 1000, 3000, wide)->bottom, 0);
  EXPECT_EQ(framing_crop(std::nullopt, 1000, 3000, wide), (Crop{0, 0, 0, 0.8125}));
  EXPECT_EQ(framing_crop(std::nullopt, 0, 3000, wide), std::nullopt);
  EXPECT_EQ(framing_crop(std::nullopt, 1000, 3000, kNaN), std::nullopt);
}

TEST(HighlightBoxes, Colours) {
  EXPECT_EQ(colour_named(" BLUE "), "blue");
  EXPECT_EQ(colour_named(""), "kit");
  EXPECT_EQ(colour_named("Kit"), "kit");
  EXPECT_EQ(colour_named("purple"), std::nullopt);
  EXPECT_EQ(colour_hex("pink", "#000000"), "#FF8AD8");
  EXPECT_EQ(colour_hex("kit", " #123456 "), "#123456");
  EXPECT_EQ(colour_hex("kit", "  "), "#E34611");
  EXPECT_EQ(colour_hex("kit", std::nullopt), "#E34611");
  EXPECT_EQ(colour_hex("purple", "#ABCDEF"), "#ABCDEF");
}

}  // namespace
}  // namespace corvelin::page_capture
