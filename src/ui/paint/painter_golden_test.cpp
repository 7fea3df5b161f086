// The painter's pictures, rendered through whole frames and compared with goldens under
// testdata/ui/golden (rewrite them with CORVELIN_UPDATE_GOLDENS=1 after checking the new pictures).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "core/testing/checkout.h"
#include "ui/elements/canvas.h"
#include "ui/paint/painter.h"
#include "ui/testing/golden.h"
#include "ui/window/render_image.h"

namespace corvelin::ui {
namespace {

const std::string kGoldens = checkout::testdata().string() + "/ui/golden";

void expect_golden(const Bitmap& picture, const std::string& name) {
  const testing::GoldenCheck check = testing::check_golden(picture, kGoldens, name);
  EXPECT_TRUE(check.matched) << check.message;
}

// The element, absolutely placed, on a dark stage of the given size.
Bitmap stage(std::function<AnyElement()> element, Size<float> size, float scale = 1) {
  return render_to_image([&] { return AnyElement(div().size_full().bg(rgb(0x111111)).child(element())); }, size, scale);
}

struct Case {
  std::string name;
  std::function<AnyElement()> element;
};

Div at(float x, float y, float w, float h) { return div().absolute().left(x).top(y).w(w).h(h); }

TEST(PainterGolden, RadiiAndBorders) {
  const std::vector<Case> cases{
      {"quad_plain", [] { return at(4, 4, 40, 24).bg(rgb(0x3A6EA5)); }},
      {"quad_rounded", [] { return at(4, 4, 40, 24).bg(rgb(0x3A6EA5)).rounded(6); }},
      {"quad_corners",
       [] {
         return at(4, 4, 40, 24).bg(rgb(0x3A6EA5)).rounded_top_right(4).rounded_bottom_right(8).rounded_bottom_left(12);
       }},
      {"quad_border", [] { return at(4, 4, 40, 24).bg(rgb(0x2A2A2A)).border(1).border_colour(rgb(0xE0E0E0)); }},
      {"quad_rounded_border",
       [] { return at(4, 4, 40, 24).bg(rgb(0x2A2A2A)).border(1).border_colour(rgb(0xE0E0E0)).rounded(6); }},
      {"quad_uneven_border",
       [] {
         return at(4, 4, 40, 24)
             .bg(rgb(0x2A2A2A))
             .border_top(1)
             .border_right(2)
             .border_bottom(3)
             .border_left(4)
             .border_colour(rgb(0xE0E0E0))
             .rounded(10);
       }},
      {"quad_clamped_radius",
       [] { return at(4, 4, 40, 24).bg(rgb(0x2A2A2A)).border(2).border_colour(rgb(0xF0562A)).rounded(9999); }},
      {"quad_translucent",
       [] { return at(4, 4, 40, 24).bg(rgba(0xFFFFFF40)).border(2).border_colour(rgba(0xF0562A80)).rounded(8); }},
      {"quad_dashed_rounded",
       [] { return at(4, 4, 40, 24).border(2).border_colour(rgb(0xE0E0E0)).border_dashed().rounded(8); }},
      // A 30 px side with a 1 px dashed border: 10 dashes, from end to end.
      {"quad_dashed_side", [] { return at(4, 4, 30, 9).border(1).border_colour(rgb(0xE0E0E0)).border_dashed(); }},
  };
  for (const Case& c : cases) expect_golden(stage(c.element, {48, 32}), c.name);
}

// Bodies as a fitted timeline draws many clips: rounded boxes a pixel or a few wide at fractional places,
// overlapping, some translucent, some outlined, from a pixel tall to the stage's height; then alike ones
// repeated along a clip that cuts them on every side. Compared exactly, each drawn twice: the rows far from
// a body's ends go down in a run of their own, and a narrow body's words are kept for the next like it.
TEST(PainterGolden, NarrowRoundedBodies) {
  const auto body = [](std::size_t i, float x) {
    static const std::vector<float> widths{1, 1.6f, 2, 2.5f, 3, 4, 6, 9, 13, 20, 33, 41};
    static const std::vector<float> heights{40, 33, 1, 26, 2, 19, 3, 12, 5, 44};
    static const std::vector<std::uint32_t> fills{0x3A6EA5FF, 0x3A6EA559, 0xF0562A8C, 0x8CE0A0FF, 0xFFFFFF10};
    const float y = 4 + static_cast<float>(i % 3) * 0.5f;
    const float border = i % 11 == 5 ? 2 : (i % 7 == 3 ? 1.5f : 0);
    return at(x, y, widths[i % widths.size()], heights[i % heights.size()])
        .bg(rgba(fills[i % fills.size()]))
        .rounded(i % 4 == 0 ? 1.5f : 5)
        .border(border)
        .border_colour(rgba(i % 11 == 5 ? 0xFFFFFFFF : 0xFFFFFFBF));
  };
  const auto bodies = [&] {
    std::vector<AnyElement> drawn;
    for (std::size_t i = 0; i < 60; ++i) drawn.emplace_back(body(i, 2 + static_cast<float>(i) * 2.63f));
    return AnyElement(div().size_full().children(std::move(drawn)));
  };
  const auto clipped = [&] {
    std::vector<AnyElement> drawn;
    for (std::size_t i = 0; i < 90; ++i) drawn.emplace_back(body(i % 8, static_cast<float>(i) * 2.2f - 3));
    return AnyElement(div().absolute().left(3.5f).top(6).w(150).h(30).overflow_hidden().child(
        div().absolute().left(0).top(-6.5f).w(160).h(60).children(std::move(drawn))));
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& [name, element] : {std::pair{"narrow_bodies", std::function<AnyElement()>(bodies)},
                                        std::pair{"narrow_bodies_clipped", std::function<AnyElement()>(clipped)}}) {
      const testing::GoldenCheck check = testing::check_golden(stage(element, {200, 52}), kGoldens, name, 0);
      EXPECT_TRUE(check.matched) << check.message << " (drawn " << round + 1 << " times)";
    }
  }
}

TEST(PainterGolden, GradientAngles) {
  for (const int angle : {0, 90, 135, 180}) {
    const auto element = [angle] {
      return at(4, 4, 40, 24).bg(linear_gradient(static_cast<float>(angle), {rgb(0xF0562A), 0}, {rgb(0x2A56F0), 1}));
    };
    expect_golden(stage(element, {48, 32}), "gradient_" + std::to_string(angle));
  }
  // Stops inside the box: flat before the first and after the second.
  const auto stops = [] {
    return at(4, 4, 40, 24).bg(linear_gradient(90, {rgb(0xF0562A), 0.25f}, {rgb(0x2A56F0), 0.75f}));
  };
  expect_golden(stage(stops, {48, 32}), "gradient_stops");
}

// A moving hatch as the timeline draws one: a quad one repeat wider than the rectangle, shifted by the
// phase and clipped to the rectangle. Stripes 5 px thick with 6 px between them.
AnyElement hatch(float phase, Bounds at = {{4, 4}, {40, 24}}) {
  return canvas([phase](const Bounds& bounds, PaintContext& cx) {
           const float repeat = 11 * std::numbers::sqrt2_v<float>;
           Painter& painter = cx.painter();
           painter.push_clip(bounds);
           Quad quad;
           quad.bounds = {{bounds.origin.x - repeat + phase * repeat, bounds.origin.y},
                          {bounds.size.width + repeat, bounds.size.height}};
           quad.background =
               slash_pattern(rgba(0xFFFFFF60), 5 * std::numbers::sqrt2_v<float>, 6 * std::numbers::sqrt2_v<float>);
           painter.paint_quad(quad);
           painter.pop_clip();
         })
      .absolute()
      .left(at.origin.x)
      .top(at.origin.y)
      .w(at.size.width)
      .h(at.size.height);
}

TEST(PainterGolden, SlashPatternPhases) {
  const Bitmap still = stage([] { return hatch(0); }, {48, 32});
  const Bitmap half = stage([] { return hatch(0.5f); }, {48, 32});
  const Bitmap whole = stage([] { return hatch(1); }, {48, 32});
  expect_golden(still, "slash_phase_0");
  expect_golden(half, "slash_phase_half");
  // A whole repeat later the hatch is where it started.
  EXPECT_TRUE(testing::similar(whole, still, 1));
  EXPECT_FALSE(testing::similar(half, still, 1));
}

TEST(PainterGolden, Shadows) {
  const auto control = [] { return at(20, 16, 24, 16).bg(rgb(0x2A2A2A)).rounded(4); };
  const std::vector<Case> cases{
      {"shadow_blur0",
       [&] {
         return control().shadow({{rgba(0x000000CC), {0, 2}, 0, 0, false}});
       }},
      {"shadow_blur4",
       [&] {
         return control().shadow({{rgba(0x000000FF), {0, 2}, 4, 0, false}});
       }},
      // The keyboard focus ring: an orange spread of 4 under a near-black spread of 2.
      {"shadow_spread",
       [&] {
         return control().shadow({{rgb(0xF0562A), {}, 0, 4, false}, {rgb(0x111111), {}, 0, 2, false}});
       }},
      // A groove: an inset shade under a 1 px border.
      {"shadow_inset",
       [] {
         return at(12, 12, 40, 24)
             .bg(rgb(0x0B0B0B))
             .border(1)
             .border_colour(rgb(0x1C1C1C))
             .rounded(6)
             .shadow({{rgba(0x000000B3), {0, 1}, 2, 0, true}});
       }},
      // A primary button's four shades: two inset highlights, a tight drop and a wide glow.
      {"shadow_button",
       [] {
         return at(12, 12, 40, 24)
             .bg(linear_gradient(180, {rgb(0xE34611), 0}, {rgb(0xBE3000), 1}))
             .border(1)
             .border_colour(rgb(0x7A1F00))
             .rounded(6)
             .shadow({{rgba(0xFFFFFF47), {0, 2}, 0, 0, true},
                      {rgba(0x00000033), {0, -2}, 0, 0, true},
                      {rgba(0x000000CC), {0, 1}, 2, 0, false},
                      {rgba(0xBE300030), {0, 6}, 16, 0, false}});
       }},
  };
  for (const Case& c : cases) expect_golden(stage(c.element, {64, 48}), c.name);
}

// Sharp inset shades as the controls lay them, offset each way, spread and on boxes down to a few pixels,
// compared exactly: what lies wholly under the shade's shape is skipped, and must come out as if drawn.
TEST(PainterGolden, SharpInsetShades) {
  const auto shades = [] {
    struct Box {
      float x, y, w, h, radius;
      BoxShadow shade;
    };
    const std::vector<Box> boxes{
        {4, 4, 40, 24, 6, {rgba(0xFFFFFF47), {0, 1}, 0, 0, true}},
        {48, 4, 40, 24, 6, {rgba(0x000000AA), {0, -2}, 0, 0, true}},
        {92, 4, 30, 30, 15, {rgba(0xFFFFFF80), {2, 0}, 0, 0, true}},
        {4, 32, 36, 16, 0, {rgba(0xF0562AFF), {-1, 1}, 0, 0, true}},
        {44, 32, 28, 18, 4, {rgba(0xFFFFFF60), {}, 0, 3, true}},
        {76, 38, 6, 5, 2, {rgba(0xFFFFFFFF), {0, 1}, 0, 0, true}},
        {86, 38, 20, 12, 9999, {rgba(0x000000FF), {1, 2}, 0, 0, true}},
        {110, 38, 14, 10, 3, {rgba(0xFFFFFFFF), {0, 1}, 0, 1.5f, true}},
    };
    std::vector<AnyElement> drawn;
    for (const Box& b : boxes) {
      drawn.emplace_back(at(b.x, b.y, b.w, b.h).bg(rgb(0x3A6EA5)).rounded(b.radius).shadow({b.shade}));
    }
    return AnyElement(div().size_full().children(std::move(drawn)));
  };
  const testing::GoldenCheck check = testing::check_golden(stage(shades, {128, 54}), kGoldens, "sharp_inset_shades", 0);
  EXPECT_TRUE(check.matched) << check.message;
}

TEST(PainterGolden, NestedClipsAndOpacity) {
  const auto element = [] {
    return at(4, 4, 56, 40)
        .overflow_hidden()
        .border(1)
        .border_colour(rgb(0x404040))
        .child(at(8, -8, 40, 30).bg(rgb(0x3A6EA5)).opacity(0.5f).child(at(20, 10, 40, 30).bg(rgb(0xF0562A))))
        .child(at(30, 20, 40, 30)
                   .overflow_x_hidden()
                   .opacity(0.5f)
                   .child(at(-10, 4, 30, 30).bg(rgb(0xFFFFFF)).opacity(0.5f)));
  };
  expect_golden(stage(element, {64, 48}), "clips_and_opacity");
}

// A filled triangle, a full ring and three quarters of one, stroked 2 px, and a gradient-filled curve.
AnyElement shapes() {
  return canvas([](const Bounds& b, PaintContext& cx) {
           Painter& painter = cx.painter();
           const float x = b.origin.x;
           const float y = b.origin.y;
           painter.fill_path(Path().move_to({x + 2, y + 22}).line_to({x + 12, y + 2}).line_to({x + 22, y + 22}).close(),
                             solid(rgb(0xE0E0E0)));
           const auto ring = [&](float cx_, float cy, float r, float sweep) {
             const int n = std::max(static_cast<int>(std::ceil(sweep / (2 * std::numbers::pi_v<float>)*28)), 1);
             Path path;
             path.move_to({x + cx_, y + cy - r});
             for (int i = 1; i <= n; ++i) {
               const float a = sweep * static_cast<float>(i) / static_cast<float>(n);
               path.line_to({x + cx_ + r * std::sin(a), y + cy - r * std::cos(a)});
             }
             painter.stroke_path(path, 2, rgb(0xF0562A));
           };
           ring(34, 12, 9, 2 * std::numbers::pi_v<float>);
           ring(56, 12, 9, 1.5f * std::numbers::pi_v<float>);
           painter.fill_path(Path().move_to({x + 2, y + 40}).curve_to({x + 34, y + 10}, {x + 66, y + 40}).close(),
                             linear_gradient(90, {rgb(0x3A6EA5), 0}, {rgb(0xF0562A), 1}));
         })
      .absolute()
      .left(4)
      .top(2)
      .w(68)
      .h(44);
}

TEST(PainterGolden, Paths) { expect_golden(stage(shapes, {76, 48}), "paths"); }

TEST(PainterGolden, ScaleTwo) {
  const auto element = [] {
    return div()
        .size_full()
        .child(at(6, 6, 36, 20)
                   .bg(linear_gradient(180, {rgb(0x242424), 0}, {rgb(0x1A1A1A), 1}))
                   .border(1)
                   .border_colour(rgb(0x0E0E0E))
                   .rounded(6)
                   .shadow({{rgba(0xFFFFFF14), {0, 2}, 0, 0, true}, {rgba(0x00000066), {0, 1}, 1, 0, false}}))
        .child(at(48, 6, 20, 20).border(1).border_colour(rgb(0xE0E0E0)).border_dashed().rounded(9999))
        .child(hatch(0.25f, {{74, 6}, {32, 20}}));
  };
  expect_golden(stage(element, {112, 32}, 2), "scale_2");
}

}  // namespace
}  // namespace corvelin::ui
