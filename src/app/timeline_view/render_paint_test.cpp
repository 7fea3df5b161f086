/*
 * Runs the render layer's painter against a Recorder and checks the quads, texts, icons and paths
 * it leaves behind, so no pixels are compared. The helpers build a state with its chip, painted()
 * draws it on one block and hands back the recording together with the inputs, and the tests pick
 * shapes out by colour, fill kind, border or size. Expected positions are spelt out as panel
 * origin plus block offset plus inset. The last test goes through paint() instead, to see the chip
 * actions of several clips gathered over one frame.
 */
#include "app/timeline_view/render_paint.h"

#include <gtest/gtest.h>

#include <numbers>

#include "app/drawing/recorder.h"
#include "app/timeline_view/lane_colours.h"
#include "app/timeline_view/paint.h"
#include "app/timeline_view/primitives.h"
#include "app/timeline_view/testing/paint_fixture.h"

namespace corvelin::app::timeline_view {
namespace {

using drawing::hex;
using drawing::Quad;
using drawing::Recorder;
using drawing::Rect;
using testing::quads_in;
using timeline::Chip;
using timeline::ChipIcon;
using timeline::RenderAction;
using timeline::RenderPhase;
using timeline::RenderState;

// The origin is off zero and differs in x and y, so a missing or swapped offset changes the
// result: a block at y 104 has to be drawn at 30 + 104 = 134.
const drawing::Pt kPanel{20, 30};
const drawing::Colour kLane = lane_colour(timeline::LaneRole::graphics);
constexpr double kRecordedChar = 0.6 * 10.5;  // the recorder's width of one character at the chip's size

RenderState state(RenderPhase phase, std::optional<Chip> chip = std::nullopt) {
  RenderState s;
  s.phase = phase;
  s.chip = std::move(chip);
  return s;
}

Chip chip(std::string text, std::optional<std::string> short_text = std::nullopt,
          std::optional<RenderAction> action = std::nullopt, std::optional<ChipIcon> icon = std::nullopt) {
  Chip c;
  c.text = std::move(text);
  c.short_text = std::move(short_text);
  c.action = action;
  c.icon = icon;
  return c;
}

struct Painted {
  Recorder r;
  PaintInputs in;
};

// Draws one block at panel position (0, 104). The action boxes sit behind a shared pointer, so
// what the painter records through its const inputs can be read from the returned value.
Painted painted(const RenderState& s, double bw, double bh = 32, bool reduce = false, double clock = 0.7) {
  Painted p{Recorder(), testing::inputs({})};
  p.in.reduce_motion = reduce;
  // The clock takes whole seconds and nanoseconds apart: 0.7 becomes 0 s and about 700,000,000 ns.
  p.in.clock = Clock{static_cast<std::uint64_t>(clock), static_cast<std::uint32_t>((clock - std::floor(clock)) * 1e9)};
  paint_render_state(p.r, kPanel, {0, 104, bw, bh}, kLane, "clip", s, p.in);
  return p;
}

std::vector<Quad> pills(const Recorder& r) {
  std::vector<Quad> out;
  for (const Quad& q : r.all<Quad>()) {
    // A failed clip's outline also has a 1 px border, so the radius is what tells a chip's pill
    // from it.
    if (q.border == 1 && q.radius > 5) out.push_back(q);
  }
  return out;
}

// The 13 characters take about 13 × 6.3 = 81.9 px before any padding, far more than the 40 px
// block, and there is no short text to fall back to.
TEST(RenderPaint, AChipThatDoesNotFitIsLeftOutButTheHatchStays) {
  const Painted p = painted(state(RenderPhase::Queued, chip("Queued \u00b7 next")), 40);
  EXPECT_TRUE(pills(p.r).empty());
  EXPECT_TRUE(p.r.all<drawing::TextCall>().empty());
  EXPECT_EQ(quads_in(p.r, hex(0x0A0A0A, 0.7f)).size(), 1u);
  const auto hatch = quads_in(p.r, hex(0xFFFFFF, 0.05f));
  EXPECT_TRUE(hatch.empty());  // the stripes are a slash pattern, not a solid
  std::size_t stripes = 0;
  for (const Quad& q : p.r.all<Quad>()) stripes += q.fill.kind == drawing::Fill::Kind::slash ? 1 : 0;
  EXPECT_EQ(stripes, 1u);
  // Each clip that was pushed must be popped on this path too, or later drawing would stay cut to
  // this block.
  EXPECT_EQ(p.r.clip_depth(), 0);
}

TEST(RenderPaint, ABlockedClipFallsBackToItsActionAlone) {
  // "Needs renderer ·" with the action does not fit 79 px; its empty short text leaves the action.
  const Painted p = painted(state(RenderPhase::Failed, chip("Needs renderer \u00b7", "", RenderAction::Download)), 79);
  const auto pill = pills(p.r);
  ASSERT_EQ(pill.size(), 1u);
  const double action = 8 * kRecordedChar;
  // Eight characters make 50.4 px, and 7 px of padding at each end makes 64.4 px, which does fit
  // in 79 px. The pill ends 6 px before the block's right edge.
  const double W = 7 + action + 7;
  EXPECT_NEAR(pill[0].rect.w, W, 1e-9);
  EXPECT_NEAR(pill[0].rect.x, 20 + 79 - 6 - W, 1e-9);
  // A 20 px chip is centred in the 32 px block: 104 + (32 - 20) / 2 = 110.
  EXPECT_EQ(pill[0].rect.y, 30 + 110);
  EXPECT_EQ(pill[0].rect.h, 20);
  EXPECT_EQ(pill[0].radius, 10);
  EXPECT_EQ(pill[0].fill.colour, chip_look(false, false).fill);
  const auto texts = p.r.all<drawing::TextCall>();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(*texts[0].label.text, "Download");
  const double cursor = pill[0].rect.x + 7;
  EXPECT_NEAR(texts[0].at.x, cursor, 1e-9);
  EXPECT_EQ(texts[0].at.y, 30 + 120 - 7);
  const auto underline = quads_in(p.r, hex(0xFFFFFF, 0.8f));
  ASSERT_EQ(underline.size(), 1u);
  EXPECT_NEAR(underline[0].rect.w, action, 1e-9);
  EXPECT_EQ(underline[0].rect.y, 30 + 126);
  ASSERT_EQ(p.in.action_boxes->size(), 1u);
  const ActionBox& box = p.in.action_boxes->front();
  EXPECT_EQ(box.clip, "clip");
  EXPECT_EQ(box.action, RenderAction::Download);
  // The clickable box reaches 3 px past the word on both sides and is as high as the chip, so it
  // is larger than the underlined text.
  EXPECT_NEAR(box.rect.x, cursor - 3, 1e-9);
  EXPECT_EQ(box.rect.y, 30 + 110);
  EXPECT_NEAR(box.rect.w, action + 6, 1e-9);
  EXPECT_EQ(box.rect.h, 20);
  // The red outline of a failed clip, and its warning icon.
  EXPECT_EQ(p.r.all<Quad>().back().rect.y, 30 + 126);  // the underline is drawn last
  const auto icons = p.r.all<drawing::IconCall>();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].path, "icons/warning.svg");
  // The 12 px icon is 6 px in from the left and centred in height: (32 - 12) / 2 = 10.
  EXPECT_EQ(icons[0].rect, (Rect{20 + 6, 30 + 104 + 10, 12, 12}));

  // A failed chip with no short text simply disappears.
  const Painted gone =
      painted(state(RenderPhase::Failed, chip("Couldn't render \u00b7", std::nullopt, RenderAction::Retry)), 79);
  EXPECT_TRUE(pills(gone.r).empty());
  EXPECT_TRUE(gone.in.action_boxes->empty());
}

// Against the plain text's 7 px at each end, a ring adds 12 + 5 px and turns one end into 5 px,
// and an action adds its own text and a 5 px gap. With the recorded 6.3 px a character, "42%"
// gives 32.9 px alone, 47.9 px with the ring and 63.1 px with "Stop". The 400 px block leaves room
// for them all, so no fallback interferes.
TEST(RenderPaint, ChipWidthsCountOnlyThePartsPresent) {
  struct Case {
    Chip chip;
    double width;
  };
  const double pct = 3 * kRecordedChar;  // "42%"
  for (const Case& c : {Case{chip("", std::nullopt, std::nullopt, ChipIcon::Ring), 24},
                        Case{chip("42%", std::nullopt, std::nullopt, ChipIcon::Ring), 12 + 5 + pct + 5 + 7},
                        Case{chip("42%"), 7 + pct + 7},
                        Case{chip("42%", std::nullopt, RenderAction::Stop), 7 + pct + 4 * kRecordedChar + 5 + 7}}) {
    const Painted p = painted(state(RenderPhase::Rendering, c.chip), 400);
    const auto pill = pills(p.r);
    ASSERT_EQ(pill.size(), 1u) << c.chip.text;
    EXPECT_NEAR(pill[0].rect.w, c.width, 1e-9) << c.chip.text;
  }
}

TEST(RenderPaint, TheRingShowsTheFractionOverAFaintFullTurn) {
  for (const double fraction : {0.0, 0.5, 1.0}) {
    RenderState s = state(RenderPhase::Rendering, chip("", std::nullopt, std::nullopt, ChipIcon::Ring));
    s.fraction = fraction;
    const auto rings = painted(s, 400).r.all<drawing::PathCall>();
    ASSERT_EQ(rings.size(), fraction > 0 ? 2u : 1u) << fraction;
    // A full turn is 28 segments and so 29 points; half a turn is 14 segments and 15 points. At
    // fraction 0 the arc is left out and just the faint turn remains.
    EXPECT_EQ(rings[0].points.size(), 29u);
    EXPECT_EQ(rings[0].colour, hex(0xFFFFFF, 0.15f));
    if (fraction > 0) {
      EXPECT_EQ(rings[1].points.size(), fraction == 1 ? 29u : 15u);
    }
  }
}

TEST(RenderPaint, ReducedMotionStillsTheStripesAndTheFrontsPulse) {
  RenderState s = state(RenderPhase::Rendering);
  s.fraction = 0.5;
  const auto stripe_x = [](const Recorder& r) {
    for (const Quad& q : r.all<Quad>()) {
      if (q.fill.kind == drawing::Fill::Kind::slash) return q.rect.x;
    }
    return -1.0;
  };
  // The front is three strips as high as the block, 18, 8 and 2 px wide. Their alphas are
  // collected in drawing order, so the last one belongs to the narrowest strip.
  const auto front = [](const Recorder& r) {
    std::vector<float> alphas;
    for (const Quad& q : r.all<Quad>()) {
      if (q.rect.h == 32 && (q.rect.w == 18 || q.rect.w == 8 || q.rect.w == 2)) alphas.push_back(q.fill.colour.a);
    }
    return alphas;
  };
  const Painted still_a = painted(s, 100, 32, true, 0.3);
  const Painted still_b = painted(s, 100, 32, true, 0.9);
  // Two different clock times must give the same picture when motion is reduced, with the front at
  // its full alphas.
  EXPECT_EQ(stripe_x(still_a.r), stripe_x(still_b.r));
  EXPECT_EQ(front(still_a.r), (std::vector<float>{0.16f, 0.32f, 0.9f}));
  const Painted moving = painted(s, 100, 32, false, 0.7);  // half of the 1.4 s phase; the pulse below 1
  // At 0.7 s of the 1.4 s cycle the stripes have moved by half of their repeat, measured from the
  // still position.
  EXPECT_NEAR(stripe_x(moving.r) - stripe_x(still_a.r), kStripeRepeat / 2, 1e-4);
  const auto pulsed = front(moving.r);
  ASSERT_EQ(pulsed.size(), 3u);
  EXPECT_LT(pulsed[2], 0.9f);
  // The front sits at the fraction, the glow just behind it.
  const auto glow = [&] {
    for (const Quad& q : moving.r.all<Quad>()) {
      if (q.fill.kind == drawing::Fill::Kind::gradient) return q.rect;
    }
    return Rect{};
  }();
  // The front is at x = 20 + 0.5 × 100 = 70, and the 46 px glow ends there, so it starts at 24.
  EXPECT_EQ(glow, (Rect{20 + 50 - 46, 30 + 104, 46, 32}));
}

// The chip "!" would be only 6.3 + 14 = 20.3 px wide in a 100 px block, so it is the height of 12
// px that keeps it out.
TEST(RenderPaint, ShortBlocksShowTheHatchAndOutlineButNoChipOrIcon) {
  const Painted p = painted(state(RenderPhase::Failed, chip("!")), 100, 12);
  EXPECT_TRUE(pills(p.r).empty());
  EXPECT_TRUE(p.r.all<drawing::IconCall>().empty());
  EXPECT_EQ(quads_in(p.r, hex(0x1A0A07, 0.7f)).size(), 1u);
  std::size_t outlines = 0;
  for (const Quad& q : p.r.all<Quad>()) outlines += q.border_colour == hex(0xF87171) && q.border == 1 ? 1 : 0;
  EXPECT_EQ(outlines, 1u);
}

TEST(RenderPaint, TheFlashSweepsFromOneBandLeftToOneBandPastTheBlock) {
  // The 40 px band's centre runs from -40 to 140 over a 100 px block. The sweep slows towards its
  // end: at half time it has covered 1 - 0.5³ = 0.875 of the 180 px, which puts the centre at
  // 117.5.
  for (const auto& [t, centre] : {std::pair{0.0f, -40.0}, std::pair{1.0f, 140.0}, std::pair{0.5f, -40 + 180 * 0.875}}) {
    RenderState s = state(RenderPhase::JustRendered);
    s.flash = t;
    std::vector<Rect> bands;
    for (const Quad& q : painted(s, 100).r.all<Quad>()) {
      if (q.fill.kind == drawing::Fill::Kind::gradient) bands.push_back(q.rect);
    }
    ASSERT_EQ(bands.size(), 2u);
    // The band is two 20 px gradients that meet at the centre, hence the left one starts 20 px
    // before it.
    EXPECT_NEAR(bands[0].x, 20 + centre - 20, 1e-9);
    EXPECT_NEAR(bands[1].x, 20 + centre, 1e-9);
    EXPECT_EQ(bands[1].w, 20);
  }
}

TEST(RenderPaint, ProgressBarsPerGraphic) {
  RenderState s = state(RenderPhase::Rendered);
  s.fractions = {1.0, 0.0};
  const Painted p = painted(s, 100);
  const auto tracks = quads_in(p.r, hex(0xFFFFFF, 0.15f));
  ASSERT_EQ(tracks.size(), 2u);
  // The bars are inset by 6 px at both sides, 100 - 12 = 88, and stacked 4 px apart, with the last
  // graphic's bar 4 px above the block's bottom.
  EXPECT_EQ(tracks[0].rect, (Rect{26, 30 + 104 + 32 - 8, 88, 2}));
  EXPECT_EQ(tracks[1].rect, (Rect{26, 30 + 104 + 32 - 4, 88, 2}));
  const auto fills = quads_in(p.r, hex(0xFFFFFF));
  ASSERT_EQ(fills.size(), 1u);  // an empty fill is not drawn
  EXPECT_EQ(fills[0].rect.w, 88);
}

TEST(RenderPaint, EveryChipActionOfAFrameIsInTheActionBoxes) {
  using testing::block;
  // At 10 px a second the 20 s blocks are 200 px wide, enough for each chip's full text and
  // action.
  PaintInputs in = testing::inputs({testing::lane("g", TrackKind::video, timeline::LaneRole::graphics,
                                                  {block("a", 0, 20), block("b", 30, 20), block("c", 60, 20)})});
  auto states = std::make_shared<std::map<std::string, RenderState, std::less<>>>();
  (*states)["a"] = state(RenderPhase::NotRendered, chip("Not rendered \u00b7", std::nullopt, RenderAction::Render));
  (*states)["b"] = state(RenderPhase::Failed, chip("Couldn't render \u00b7", std::nullopt, RenderAction::Retry));
  (*states)["c"] = state(RenderPhase::Queued, chip("Queued \u00b7 next"));
  in.render_states = states;
  Recorder r;
  paint(r, {5, 7, 1000, 300}, in);
  // The chip of "c" has no action, so it adds no box; the other two come in the order of their
  // blocks.
  ASSERT_EQ(in.action_boxes->size(), 2u);
  EXPECT_EQ((*in.action_boxes)[0].clip, "a");
  EXPECT_EQ((*in.action_boxes)[1].action, RenderAction::Retry);
  EXPECT_GT((*in.action_boxes)[0].rect.y, 7 + 54);
}

}  // namespace
}  // namespace corvelin::app::timeline_view
