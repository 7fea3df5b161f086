#include "ui/paint/painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ui/paint/bitmap.h"
#include "ui/paint/qt_painter.h"
#include "ui/paint/shadow_mask.h"

namespace corvelin::ui {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A painter over a bitmap of its own, with a shadow cache of its own.
struct Surface {
  Surface(int width, int height, float scale = 1)
      : bitmap(static_cast<int>(std::lround(static_cast<float>(width) * scale)),
               static_cast<int>(std::lround(static_cast<float>(height) * scale))),
        painter(bitmap.target(), scale, &masks) {}

  std::uint32_t at(int x, int y) const { return bitmap.at(x, y); }
  int alpha(int x, int y) const { return static_cast<int>(bitmap.at(x, y) >> 24); }
  bool blank() const {
    for (const std::uint32_t pixel : bitmap.pixels) {
      if (pixel != 0) return false;
    }
    return true;
  }

  Bitmap bitmap;
  ShadowMaskCache masks;
  Painter painter;
};

Quad box(Bounds bounds, Hsla colour) {
  Quad quad;
  quad.bounds = bounds;
  quad.background = solid(colour);
  return quad;
}

BoxShadow black_shadow(float blur, float spread = 0, bool inset = false, Point offset = {}) {
  return BoxShadow{hsla(0, 0, 0, 1), offset, blur, spread, inset};
}

TEST(Painter, ColoursBecomePremultipliedPixels) {
  struct Case {
    Hsla colour;
    std::uint32_t pixel;
  };
  const Case cases[] = {
      {rgb(0xFF0000), 0xFFFF0000},
      {rgb(0xF0562A), 0xFFF0562A},
      {rgb(0x0E0E0E), 0xFF0E0E0E},
      {rgba(0xFFFFFF80), 0x80808080},
      {hsla(2.0f / 3, 1, 0.5f, 0.5f), 0x80000080},
      {rgba(0xBE300030), 0x30240900},  // the accent's glow: 0xBE × 0x30/0xFF, 0x30 × 0x30/0xFF
      {rgba(0x00000000), 0},
  };
  for (const Case& c : cases) {
    Surface s(1, 1);
    s.painter.paint_quad(box({{0, 0}, {1, 1}}, c.colour));
    EXPECT_EQ(s.at(0, 0), c.pixel) << std::hex << c.pixel;
  }
}

TEST(Painter, QuadEdgesSnapToDevicePixelsEachOnItsOwn) {
  struct Case {
    float scale;
    Bounds bounds;
    PixelRect pixels;
  };
  const Case cases[] = {
      {1, {{1.4f, 2.6f}, {3.2f, 2}}, {1, 3, 5, 5}},
      {2, {{1.4f, 2.6f}, {3.2f, 2}}, {3, 5, 9, 9}},
      {1.5f, {{1, 1}, {2, 2}}, {2, 2, 5, 5}},
      {1, {{3, 3}, {0.2f, 5}}, {3, 3, 4, 8}},  // thinner than a pixel: one is kept
  };
  for (const Case& c : cases) {
    Surface s(12, 12, c.scale);
    s.painter.paint_quad(box(c.bounds, rgb(0x3366CC)));
    for (int y = 0; y < s.bitmap.height; ++y) {
      for (int x = 0; x < s.bitmap.width; ++x) {
        const bool inside = x >= c.pixels.x0 && x < c.pixels.x1 && y >= c.pixels.y0 && y < c.pixels.y1;
        ASSERT_EQ(s.at(x, y), inside ? 0xFF3366CCu : 0u) << "scale " << c.scale << " at " << x << ", " << y;
      }
    }
  }
}

TEST(Painter, OnePixelBordersStayCrispAtWholeScales) {
  for (const float scale : {1.0f, 2.0f}) {
    for (const float radius : {0.0f, 4.0f}) {
      Surface s(20, 12, scale);
      Quad quad = box({{0, 0}, {20, 12}}, rgb(0x202020));
      quad.border_widths = {1, 1, 1, 1};
      quad.border_colour = rgb(0xE0E0E0);
      quad.corner_radii = {radius, radius, radius, radius};
      s.painter.paint_quad(quad);
      // Along the straight parts of the sides the border is exactly `scale` pixels of its colour.
      const int band = static_cast<int>(scale);
      const int middle_x = s.bitmap.width / 2;
      const int middle_y = s.bitmap.height / 2;
      for (int i = 0; i < s.bitmap.height; ++i) {
        EXPECT_EQ(s.at(middle_x, i), i < band || i >= s.bitmap.height - band ? 0xFFE0E0E0u : 0xFF202020u)
            << "scale " << scale << " radius " << radius << " row " << i;
      }
      for (int i = 0; i < s.bitmap.width; ++i) {
        EXPECT_EQ(s.at(i, middle_y), i < band || i >= s.bitmap.width - band ? 0xFFE0E0E0u : 0xFF202020u)
            << "scale " << scale << " radius " << radius << " column " << i;
      }
    }
  }
}

TEST(Painter, CornerRadiiAreClampedToHalfTheShorterSide) {
  Surface circle(20, 12);
  Surface half(20, 12);
  Quad quad = box({{0, 0}, {20, 12}}, rgb(0xFFFFFF));
  quad.corner_radii = {9999, 9999, 9999, 9999};
  circle.painter.paint_quad(quad);
  quad.corner_radii = {6, 6, 6, 6};
  half.painter.paint_quad(quad);
  EXPECT_EQ(circle.bitmap, half.bitmap);
  EXPECT_EQ(circle.alpha(0, 0), 0);
  EXPECT_EQ(circle.alpha(10, 6), 255);
  EXPECT_GT(circle.alpha(0, 6), 128);  // the middle of the round end
}

// The runs of pixels along a row or column where a border shows more than half.
std::vector<std::pair<int, int>> dashes(const Surface& s, bool along_row, int fixed, int length) {
  std::vector<std::pair<int, int>> runs;
  for (int i = 0; i < length; ++i) {
    const bool on = (along_row ? s.alpha(i, fixed) : s.alpha(fixed, i)) > 127;
    if (on && (runs.empty() || runs.back().second != i)) runs.emplace_back(i, i + 1);
    if (on && runs.back().second == i) runs.back().second = i + 1;
  }
  return runs;
}

// A white dashed border `width` wide around the whole surface, over no fill.
void dashed_outline(Surface& s, float width, float radius) {
  Quad quad =
      box({{0, 0}, {static_cast<float>(s.bitmap.width), static_cast<float>(s.bitmap.height)}}, rgba(0x00000000));
  quad.border_widths = {width, width, width, width};
  quad.border_colour = rgb(0xFFFFFF);
  quad.border_style = BorderStyle::dashed;
  quad.corner_radii = {radius, radius, radius, radius};
  s.painter.paint_quad(quad);
}

TEST(Painter, DashedSidesFitWholeDashesEndToEnd) {
  Surface s(30, 9);
  dashed_outline(s, 1, 0);
  // 30 px is 10 periods of 3, less one dash: 9⅓, so 9 stretched periods and 10 dashes, the first at
  // the start and the last at the end.
  const auto top = dashes(s, true, 0, 30);
  ASSERT_EQ(top.size(), 10u);
  EXPECT_EQ(top.front(), std::make_pair(0, 2));
  EXPECT_EQ(top.back(), std::make_pair(28, 30));
  EXPECT_EQ(dashes(s, true, 8, 30), top);
  // 9 px: 3 periods less a dash, 2 stretched periods, 3 dashes.
  const auto left = dashes(s, false, 0, 9);
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left.front().first, 0);
  EXPECT_EQ(left.back().second, 9);
  EXPECT_EQ(s.alpha(15, 4), 0);  // inside: no fill
}

TEST(Painter, RoundedDashedBordersRunAroundTheOutline) {
  Surface s(40, 40);
  dashed_outline(s, 2, 8);
  // The outline is 4 × 24 px of sides and 4 quarter circles of radius 8, at 1/6 period a pixel: about
  // 24.4 periods, so 24 dashes go round it, the first from where the top side starts (x = 8), the last
  // ending on the top-left corner just before it.
  EXPECT_EQ(s.alpha(7, 0), 0);
  for (int x = 8; x < 12; ++x) EXPECT_EQ(s.alpha(x, 0), 255) << x;
  EXPECT_EQ(s.alpha(12, 0), 0);
  EXPECT_GT(s.alpha(5, 0), 127);
  // Every side meets the same pattern: a dash or a gap across the whole border width.
  for (int x = 8; x < 32; ++x) EXPECT_EQ(s.alpha(x, 0), s.alpha(x, 1)) << x;
}

TEST(Painter, OuterShadowsReachThreeBlurRadiiBeyondTheirBox) {
  Surface s(50, 50);
  s.painter.paint_shadow({{20, 20}, {10, 10}}, {}, black_shadow(4));
  // A blur of 4 reaches 12 px beyond the box's edges and no further.
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 50; ++x) {
      const bool reach = x >= 8 && x < 42 && y >= 8 && y < 42;
      if (!reach) {
        ASSERT_EQ(s.at(x, y), 0u) << x << ", " << y;
      }
    }
  }
  // Coverage rises towards the box and is about a half at its edge.
  EXPECT_LT(s.alpha(10, 25), s.alpha(14, 25));
  EXPECT_LT(s.alpha(14, 25), s.alpha(19, 25));
  EXPECT_GT(s.alpha(20, 25), 64);
  EXPECT_LT(s.alpha(20, 25), 192);
  EXPECT_EQ(s.alpha(25, 25), s.alpha(24, 25));  // symmetric about the middle
  EXPECT_EQ(s.at(15, 25), s.at(34, 25));
}

TEST(Painter, SpreadGrowsOuterShadowsAndShrinksInsetOnes) {
  Surface outer(20, 20);
  outer.painter.paint_shadow({{5, 5}, {10, 10}}, {}, black_shadow(0, 2));
  EXPECT_EQ(outer.alpha(3, 10), 255);
  EXPECT_EQ(outer.alpha(2, 10), 0);
  EXPECT_EQ(outer.alpha(16, 10), 255);
  EXPECT_EQ(outer.alpha(17, 10), 0);

  Surface inset(20, 20);
  inset.painter.paint_shadow({{5, 5}, {10, 10}}, {}, black_shadow(0, 2, true, {0, 1}));
  // What the shape shrunk by 2 px and moved down by 1 leaves: 3 px at the top, 1 at the bottom, 2 at
  // either side.
  EXPECT_EQ(inset.alpha(10, 7), 255);
  EXPECT_EQ(inset.alpha(10, 8), 0);
  EXPECT_EQ(inset.alpha(10, 13), 0);
  EXPECT_EQ(inset.alpha(10, 14), 255);
  EXPECT_EQ(inset.alpha(6, 10), 255);
  EXPECT_EQ(inset.alpha(7, 10), 0);
  EXPECT_EQ(inset.alpha(4, 10), 0);  // nothing outside the element
}

TEST(Painter, InsetShadowsStayInsideTheRoundedEdge) {
  Surface s(24, 24);
  s.painter.paint_shadow({{2, 2}, {20, 20}}, {10, 10, 10, 10}, black_shadow(4, 0, true));
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {21, 2}, {2, 21}, {21, 21}, {0, 12}, {23, 12}}) {
    EXPECT_EQ(s.at(x, y), 0u) << x << ", " << y;
  }
  EXPECT_GT(s.alpha(3, 12), 60);
  EXPECT_LT(s.alpha(12, 12), s.alpha(6, 12));
}

TEST(Painter, ClipsNestAndPop) {
  Surface s(20, 20);
  s.painter.push_clip({{2, 2}, {10, 10}});
  s.painter.push_clip({{6, 0}, {10, 20}});
  EXPECT_EQ(s.painter.content_mask(), (Bounds{{6, 2}, {6, 10}}));
  s.painter.paint_quad(box({{0, 0}, {20, 20}}, rgb(0xFF0000)));
  s.painter.pop_clip();
  s.painter.paint_quad(box({{0, 0}, {4, 20}}, rgb(0x00FF00)));
  s.painter.pop_clip();
  s.painter.paint_quad(box({{0, 0}, {1, 1}}, rgb(0x0000FF)));
  EXPECT_EQ(s.at(0, 0), 0xFF0000FFu);
  EXPECT_EQ(s.at(1, 5), 0u);
  EXPECT_EQ(s.at(3, 5), 0xFF00FF00u);
  EXPECT_EQ(s.at(5, 5), 0u);
  EXPECT_EQ(s.at(6, 2), 0xFFFF0000u);
  EXPECT_EQ(s.at(11, 11), 0xFFFF0000u);
  EXPECT_EQ(s.at(12, 11), 0u);
  EXPECT_EQ(s.at(11, 12), 0u);
}

// Whatever is drawn under a rounded clip comes out as a quad of the clip's own shape would: beyond the
// arcs the pixels beneath stay as they were, along them the two mix by the shape's coverage, and the rest
// is drawn as under a plain clip. Alike for quads and for what Qt draws, within clips pushed before.
TEST(Painter, RoundedClipsMaskWhatIsDrawnToTheirShape) {
  struct ClipCase {
    std::string name;
    float scale = 1;
    Bounds bounds;
    Corners<float> radii;
    std::optional<Bounds> outer;  // a plain clip pushed first
  };
  const std::vector<ClipCase> cases = {
      {"one radius", 1, {{3, 2}, {30, 20}}, {6, 6, 6, 6}, std::nullopt},
      {"a radius a corner, at fractions of a pixel",
       1.5f,
       {{3.3f, 2.6f}, {30.2f, 20.7f}},
       {0, 4, 9, 2.5f},
       std::nullopt},
      {"a pill", 2, {{4, 8}, {31, 11}}, {9999, 9999, 9999, 9999}, std::nullopt},
      {"within a clip through a corner", 1.25f, {{3, 2}, {30, 20}}, {8, 8, 8, 8}, Bounds{{0, 0}, {20, 14}}},
  };
  const Hsla colour = rgba(0x3366CCB0);
  for (const ClipCase& c : cases) {
    for (const bool by_qt : {false, true}) {
      Surface clipped(40, 30, c.scale);
      Surface shaped(40, 30, c.scale);
      for (Surface* s : {&clipped, &shaped}) {
        for (int y = 0; y < s->bitmap.height; ++y) {
          for (int x = 0; x < s->bitmap.width; ++x) {
            s->bitmap.pixels[static_cast<std::size_t>(y * s->bitmap.width + x)] =
                0xFF000000u | (static_cast<std::uint32_t>(x * 37) & 0xFF) << 16 |
                (static_cast<std::uint32_t>(y * 53) & 0xFF) << 8 | (static_cast<std::uint32_t>(x * y) & 0xFF);
          }
        }
        if (c.outer) s->painter.push_clip(*c.outer);
      }
      clipped.painter.push_clip(c.bounds, c.radii);
      if (by_qt) {
        qt_painter(clipped.painter)
            .fillRect(0, 0, clipped.bitmap.width, clipped.bitmap.height, QColor(0x33, 0x66, 0xCC, 0xB0));
      } else {
        clipped.painter.paint_quad(box({{0, 0}, {40, 30}}, colour));
      }
      clipped.painter.pop_clip();
      Quad shape = box(c.bounds, colour);
      shape.corner_radii = c.radii;
      shaped.painter.paint_quad(shape);
      const int tolerance = by_qt ? 2 : 1;
      for (int y = 0; y < clipped.bitmap.height; ++y) {
        for (int x = 0; x < clipped.bitmap.width; ++x) {
          const std::uint32_t a = clipped.at(x, y);
          const std::uint32_t b = shaped.at(x, y);
          for (const int shift : {0, 8, 16, 24}) {
            const int da = static_cast<int>((a >> shift) & 0xFF);
            const int db = static_cast<int>((b >> shift) & 0xFF);
            ASSERT_LE(std::abs(da - db), tolerance) << c.name << (by_qt ? ", drawn by Qt" : "") << " at " << x << ", "
                                                    << y << ": " << std::hex << a << " instead of " << b;
          }
        }
      }
    }
  }
}

TEST(Painter, OpacityMultipliesIntoEverythingDrawn) {
  Surface s(30, 10);
  s.painter.push_opacity(0.5f);
  s.painter.push_opacity(0.5f);
  s.painter.paint_quad(box({{0, 0}, {10, 10}}, rgb(0xFFFFFF)));
  s.painter.fill_path(Path().move_to({10, 0}).line_to({20, 0}).line_to({20, 10}).line_to({10, 10}).close(),
                      solid(rgb(0xFFFFFF)));
  s.painter.pop_opacity();
  s.painter.paint_shadow({{20, 0}, {10, 10}}, {}, BoxShadow{rgb(0xFFFFFF), {}, 0, 0, false});
  s.painter.pop_opacity();
  EXPECT_EQ(s.at(5, 5), 0x40404040u);
  EXPECT_EQ(s.at(15, 5), 0x40404040u);
  EXPECT_EQ(s.at(25, 5), 0x80808080u);
}

TEST(Painter, BadInputDrawsNothing) {
  const Path one_point = Path().move_to({1, 1});
  const Path two_points = Path().move_to({1, 1}).line_to({9, 9});
  const Path not_finite = Path().move_to({1, 1}).line_to({kNaN, 5}).line_to({9, 1}).close();
  const std::vector<std::pair<std::string, std::function<void(Painter&)>>> cases{
      {"NaN origin",
       [](Painter& p) {
         p.paint_quad(box({{kNaN, 0}, {5, 5}}, rgb(0xFFFFFF)));
       }},
      {"infinite size",
       [](Painter& p) {
         p.paint_quad(box({{0, 0}, {kInfinity, 5}}, rgb(0xFFFFFF)));
       }},
      {"negative size",
       [](Painter& p) {
         p.paint_quad(box({{5, 5}, {-3, 4}}, rgb(0xFFFFFF)));
       }},
      {"empty size",
       [](Painter& p) {
         p.paint_quad(box({{5, 5}, {0, 4}}, rgb(0xFFFFFF)));
       }},
      {"NaN shadow offset",
       [](Painter& p) {
         p.paint_shadow({{2, 2}, {5, 5}}, {}, black_shadow(2, 0, false, {kNaN, 0}));
       }},
      {"NaN blur",
       [](Painter& p) {
         p.paint_shadow({{2, 2}, {5, 5}}, {}, black_shadow(kNaN));
       }},
      {"shadow of an empty box",
       [](Painter& p) {
         p.paint_shadow({{2, 2}, {0, 5}}, {}, black_shadow(2));
       }},
      {"path of one point", [&](Painter& p) { p.fill_path(one_point, solid(rgb(0xFFFFFF))); }},
      {"filled line", [&](Painter& p) { p.fill_path(two_points, solid(rgb(0xFFFFFF))); }},
      {"NaN in a path", [&](Painter& p) { p.fill_path(not_finite, solid(rgb(0xFFFFFF))); }},
      {"NaN stroke width", [&](Painter& p) { p.stroke_path(two_points, kNaN, rgb(0xFFFFFF)); }},
      {"clip of NaN",
       [](Painter& p) {
         p.push_clip({{kNaN, 0}, {10, 10}});
         p.paint_quad(box({{0, 0}, {10, 10}}, rgb(0xFFFFFF)));
         p.pop_clip();
       }},
  };
  for (const auto& [name, draw] : cases) {
    Surface s(10, 10);
    draw(s.painter);
    EXPECT_TRUE(s.blank()) << name;
  }
  // A blur far beyond the target is capped at its diagonal and still drawn.
  Surface huge(10, 10);
  huge.painter.paint_shadow({{2, 2}, {6, 6}}, {}, black_shadow(1e9f));
  EXPECT_GT(huge.alpha(5, 5), 0);
  // A stroked line draws even though it encloses nothing.
  Surface line(10, 10);
  line.painter.stroke_path(two_points, 2, rgb(0xFFFFFF));
  EXPECT_EQ(line.alpha(5, 5), 255);
}

TEST(Painter, PoppingMoreThanWasPushedIsIgnored) {
  Surface s(4, 4);
  EXPECT_DEBUG_DEATH(s.painter.pop_clip(), "never pushed");
  EXPECT_DEBUG_DEATH(s.painter.pop_opacity(), "never pushed");
  s.painter.paint_quad(box({{0, 0}, {4, 4}}, rgb(0xFFFFFF)));
  EXPECT_EQ(s.at(3, 3), 0xFFFFFFFFu);
}

TEST(Painter, QtDrawsWithinTheClipAndAtTheOpacityInForce) {
  Surface s(10, 10, 2);
  s.painter.push_clip({{1, 1}, {3, 3}});
  s.painter.push_opacity(0.5f);
  // In device pixels: the whole target, of which the clip leaves 6 x 6 from (2, 2).
  qt_painter(s.painter).fillRect(0, 0, 20, 20, QColor(255, 255, 255));
  s.painter.pop_opacity();
  s.painter.pop_clip();
  qt_painter(s.painter).fillRect(0, 0, 1, 1, QColor(255, 0, 0));
  for (const int i : {2, 7}) {
    EXPECT_NEAR(s.alpha(i, i), 128, 1);  // Qt rounds half an opacity down
    EXPECT_EQ(s.at(i, i) & 0xFF, s.at(i, i) >> 24);
  }
  EXPECT_EQ(s.at(8, 8), 0u);
  EXPECT_EQ(s.at(1, 5), 0u);
  EXPECT_EQ(s.at(0, 0), 0xFFFF0000u);
}

TEST(Painter, PathsDrawAlikeWhateverWasDrawnBeforeThem) {
  // A ring and a triangle, stroked and filled, through a clip and at an opacity.
  Path ring;
  for (int i = 0; i <= 24; ++i) {
    const float a = static_cast<float>(i) * 0.25f;
    const Point at{12 + 7 * std::sin(a), 12 - 7 * std::cos(a)};
    if (i == 0) {
      ring.move_to(at);
    } else {
      ring.line_to(at);
    }
  }
  Path triangle;
  triangle.move_to({3.3f, 20});
  triangle.line_to({21.6f, 4.2f});
  triangle.line_to({22, 21.5f});
  triangle.close();
  const auto draw = [&](Painter& p) {
    p.stroke_path(ring, 2, rgb(0xF0562A));
    p.push_clip({{0, 0}, {15, 24}});
    p.push_opacity(0.7f);
    p.fill_path(triangle, slash_pattern(rgba(0xFFFFFFA0), 2, 3));
    p.pop_opacity();
    p.pop_clip();
    p.stroke_path(triangle, 1.5f, rgba(0x2080FFC0));
  };
  // On a thread of its own nothing has been drawn before.
  Bitmap fresh;
  std::thread([&] {
    Surface s(24, 24, 1.5f);
    draw(s.painter);
    fresh = s.bitmap;
  }).join();
  // Here after a larger path, in a painter of its own and then in the same one.
  Surface before(200, 200);
  Path wide;
  wide.move_to({1, 1});
  wide.line_to({199, 150});
  wide.line_to({20, 199});
  wide.close();
  before.painter.fill_path(wide, solid(rgb(0xFFFFFF)));
  Surface after(24, 24, 1.5f);
  draw(after.painter);
  EXPECT_EQ(after.bitmap, fresh);
  before.painter.stroke_path(ring, 3, rgb(0x00FF00));
  Surface again(24, 24, 1.5f);
  draw(again.painter);
  draw(again.painter);
  Bitmap twice;
  std::thread([&] {
    Surface s(24, 24, 1.5f);
    draw(s.painter);
    draw(s.painter);
    twice = s.bitmap;
  }).join();
  EXPECT_EQ(again.bitmap, twice);
}

// A ring swept further frame by frame, drawn again unchanged, moved by a hair, stroked wider, placed
// elsewhere, cut by a clip and filled: each frame must come out as it does on a thread that has drawn no
// path before, however many alike came before it.
TEST(Painter, PathsDrawnAgainComeOutAsTheFirstTime) {
  const auto arc = [](float sweep, float nudge) {
    Path p;
    for (int i = 0; i <= 16; ++i) {
      const float a = sweep * static_cast<float>(i) / 16;
      const Point at{12 + 7 * std::sin(a), 12 - 7 * std::cos(a) + (i == 8 ? nudge : 0)};
      if (i == 0) {
        p.move_to(at);
      } else {
        p.line_to(at);
      }
    }
    return p;
  };
  struct Frame {
    float sweep;
    float nudge = 0;
    float width = 2;
    Point offset{};
    bool clipped = false;
    bool filled = false;
  };
  const std::vector<Frame> frames = {
      {2.0f},
      {2.0f},
      {2.0f, 0, 2, {}, true},
      {2.0f, 0, 2, {}, false, true},
      {2.0f},
      {2.5f},
      {2.5f, 0.3f},
      {2.5f, 0.3f, 2.5f},
      {2.5f, 0.3f, 2.5f, {3, 1}},
      {2.5f, 0.3f, 2.5f, {3, 1}},
      {2.5f, 0, 2},
      {6.2f},
      {6.2f, 0, 2, {0.5f, 0}},
      {6.2f},
  };
  const auto draw = [&](const Frame& f) {
    Surface s(30, 30, 1.5f);
    Path path = arc(f.sweep, f.nudge);
    if (f.offset.x != 0 || f.offset.y != 0) {
      Path moved;
      bool first = true;
      for (const Path::Segment& segment : path.segments()) {
        const Point at{segment.to.x + f.offset.x, segment.to.y + f.offset.y};
        if (first) {
          moved.move_to(at);
        } else {
          moved.line_to(at);
        }
        first = false;
      }
      path = moved;
    }
    if (f.clipped) s.painter.push_clip({{0, 0}, {14, 30}});
    if (f.filled) {
      s.painter.fill_path(path, solid(rgba(0x40C0FFD0)));
    } else {
      s.painter.stroke_path(path, f.width, rgb(0xF0562A));
    }
    if (f.clipped) s.painter.pop_clip();
    return s.bitmap;
  };
  std::vector<Bitmap> fresh(frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::thread([&] { fresh[i] = draw(frames[i]); }).join();
  }
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(draw(frames[i]), fresh[i]) << "frame " << i;
  // The nudged, the wider and the moved ring each differ from the one before, so a stale drawing would show.
  EXPECT_NE(fresh[6], fresh[5]);
  EXPECT_NE(fresh[7], fresh[6]);
  EXPECT_NE(fresh[8], fresh[7]);
}

TEST(Painter, GradientsPointAsInCss) {
  struct Case {
    float angle;
    Point from_end;  // the pixel nearest the first stop
    Point to_end;
  };
  const Case cases[] = {{0, {5, 9}, {5, 0}}, {90, {0, 5}, {9, 5}}, {180, {5, 0}, {5, 9}}, {270, {9, 5}, {0, 5}}};
  for (const Case& c : cases) {
    Surface s(10, 10);
    Quad quad;
    quad.bounds = {{0, 0}, {10, 10}};
    quad.background = linear_gradient(c.angle, {rgb(0xFF0000), 0}, {rgb(0x0000FF), 1});
    s.painter.paint_quad(quad);
    const auto red = [&](Point p) { return (s.at(static_cast<int>(p.x), static_cast<int>(p.y)) >> 16) & 0xFF; };
    // 95 % of the way from blue, within the gradient's dither of two levels.
    EXPECT_NEAR(static_cast<int>(red(c.from_end)), 242, 2) << c.angle;
    EXPECT_NEAR(static_cast<int>(red(c.to_end)), 13, 2) << c.angle;
  }
}

TEST(Painter, AnotherFrameOfTheSameShadowsMakesNoMask) {
  Surface s(60, 60);
  const auto frame = [&] {
    for (int i = 0; i < 4; ++i) {
      s.painter.paint_shadow({{5.0f + 12 * i, 5}, {10, 10}}, {3, 3, 3, 3}, black_shadow(2.0f + i));
    }
    s.painter.paint_shadow({{5, 30}, {10, 10}}, {}, black_shadow(3, 1, true));
  };
  frame();
  EXPECT_EQ(s.masks.made(), 5u);
  frame();
  EXPECT_EQ(s.masks.made(), 5u);
}

TEST(ShadowMaskCache, ForgetsTheLeastRecentlyUsedBeyondItsBudget) {
  const auto rect = [](int side) { return BlurredRect{side, side, {}, 1}; };
  // Each mask is (side + 6)² bytes: 256, 324 and 400.
  ShadowMaskCache cache(700);
  cache.get(rect(10));
  cache.get(rect(12));
  cache.get(rect(10));  // now the most recent
  cache.get(rect(14));
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.made(), 3u);
  cache.get(rect(10));
  EXPECT_EQ(cache.made(), 3u);
  cache.get(rect(12));
  EXPECT_EQ(cache.made(), 4u);
}

}  // namespace
}  // namespace corvelin::ui
