/*
 * Pins the expected looks of the control kinds, and how a look turns into shadows and into a
 * painted style. One table spells out rest, hover and press; focus and disabled are derived from a
 * kind's rest row, so changing a rest row moves them too. The later tests check shadow offsets and
 * what painting overwrites or leaves alone. Shade colours carry their alpha in the lowest byte,
 * while borders, fills and text have none.
 */
#include "app/controls/look.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/style/style.h"

namespace corvelin::app::controls {
namespace {

using K = ControlKind;
using S = ControlState;

// Builds an inset shade without spread. A positive y shows as a line inside the top edge, a
// negative one as a line inside the bottom edge.
Shade up(std::uint32_t colour, std::int8_t y, std::uint8_t blur = 0) { return {colour, 0, y, blur, 0, true}; }
// Builds an outer shade. With y and blur 0 and a spread of 1 it is a hard one pixel outline, which
// is how the raised kind gets an edge without a border colour.
Shade out(std::uint32_t colour, std::int8_t y, std::uint8_t blur, std::uint8_t spread = 0) {
  return {colour, 0, y, blur, spread, false};
}

// The shade lists of the look table, by the rows they appear in.
const std::vector<Shade> kPrimaryRestHover{up(0xFFFFFF47, 1), up(0x00000033, -1), out(0x000000CC, 1, 2),
                                           out(0xBE300030, 6, 16)};
const std::vector<Shade> kPrimaryPress{up(0x00000055, 1, 2), out(0x000000CC, 1, 1)};
const std::vector<Shade> kSecondaryRestHover{up(0xFFFFFF14, 1), out(0x00000066, 1, 1)};
const std::vector<Shade> kSunkPress{up(0x00000080, 1, 2)};
const std::vector<Shade> kRaisedRestHover{up(0xFFFFFF1A, 1), out(0x0E0E0EFF, 0, 0, 1), out(0x00000066, 1, 1)};
const std::vector<Shade> kRaisedPress{up(0x00000080, 1, 2), out(0x0E0E0EFF, 0, 0, 1)};
const std::vector<Shade> kKnobRestHover{up(0xFFFFFF14, 1), out(0x00000080, 1, 3)};
const std::vector<Shade> kGroove{up(0x000000B3, 1, 2)};
const std::vector<Shade> kSunken{up(0x00000088, 1, 2)};

// One expected look. The braces in the table fill Look in order: shades, border colour if any,
// background, text colour, opacity, and the downward shift in pixels that painting writes to the
// top inset.
struct Row {
  K kind;
  S state;
  Look expected;
};

// The rows are built once, on the first call, so references into them stay valid for the whole
// run. A new kind needs three rows here to satisfy the size check.
const std::vector<Row>& look_table() {
  static const std::vector<Row> rows{
      {K::primary, S::rest, {kPrimaryRestHover, 0x7A1F00, Gradient{0xE34611, 0xBE3000}, 0xFFFFFF, 1, 0}},
      {K::primary, S::hover, {kPrimaryRestHover, 0x7A1F00, Gradient{0xF0562A, 0xC93A08}, 0xFFFFFF, 1, 0}},
      {K::primary, S::press, {kPrimaryPress, 0x7A1F00, Gradient{0xBE3000, 0xD23F0D}, 0xFFFFFF, 1, 1}},
      {K::secondary, S::rest, {kSecondaryRestHover, 0x0E0E0E, Gradient{0x242424, 0x1A1A1A}, 0xEDEDED, 1, 0}},
      {K::secondary, S::hover, {kSecondaryRestHover, 0x0E0E0E, Gradient{0x2A2A2A, 0x1F1F1F}, 0xEDEDED, 1, 0}},
      {K::secondary, S::press, {kSunkPress, 0x0E0E0E, Gradient{0x191919, 0x1F1F1F}, 0xEDEDED, 1, 0}},
      {K::raised, S::rest, {kRaisedRestHover, std::nullopt, Gradient{0x2B2B2B, 0x1F1F1F}, 0xFFFFFF, 1, 0}},
      {K::raised, S::hover, {kRaisedRestHover, std::nullopt, Gradient{0x2B2B2B, 0x1F1F1F}, 0xFFFFFF, 1, 0}},
      {K::raised, S::press, {kRaisedPress, std::nullopt, Gradient{0x191919, 0x1F1F1F}, 0xFFFFFF, 1, 0}},
      {K::selected, S::rest, {{}, std::nullopt, Solid{0x1C1C1C}, 0xFFFFFF, 1, 0}},
      {K::selected, S::hover, {{}, std::nullopt, Solid{0x1C1C1C}, 0xFFFFFF, 1, 0}},
      {K::selected, S::press, {{}, std::nullopt, Solid{0x181818}, 0xFFFFFF, 1, 0}},
      {K::chip, S::rest, {{}, 0x1C1C1C, Solid{0x121212}, 0xEDEDED, 1, 0}},
      {K::chip, S::hover, {{}, 0x262626, Solid{0x171717}, 0xEDEDED, 1, 0}},
      {K::chip, S::press, {{}, 0x262626, Solid{0x181818}, 0xEDEDED, 1, 0}},
      {K::chip_on, S::rest, {{}, 0x343434, Solid{0x181818}, 0xFFFFFF, 1, 0}},
      {K::chip_on, S::hover, {{}, 0x343434, Solid{0x181818}, 0xFFFFFF, 1, 0}},
      {K::chip_on, S::press, {{}, 0x343434, Solid{0x181818}, 0xFFFFFF, 1, 0}},
      {K::flat, S::rest, {{}, std::nullopt, Clear{}, 0xA1A1A1, 1, 0}},
      {K::flat, S::hover, {{}, std::nullopt, Solid{0x161616}, 0xEDEDED, 1, 0}},
      {K::flat, S::press, {{}, std::nullopt, Solid{0x1A1A1A}, 0xEDEDED, 1, 0}},
      {K::segment, S::rest, {{}, std::nullopt, Clear{}, 0xA1A1A1, 1, 0}},
      {K::segment, S::hover, {{}, std::nullopt, Solid{0x161616}, 0xEDEDED, 1, 0}},
      {K::segment, S::press, {{}, std::nullopt, Solid{0x181818}, 0xEDEDED, 1, 0}},
      {K::groove, S::rest, {kGroove, 0x1C1C1C, Solid{0x0B0B0B}, 0xA1A1A1, 1, 0}},
      {K::groove, S::hover, {kGroove, 0x1C1C1C, Solid{0x0B0B0B}, 0xA1A1A1, 1, 0}},
      {K::groove, S::press, {kGroove, 0x1C1C1C, Solid{0x0B0B0B}, 0xA1A1A1, 1, 0}},
      {K::sunken, S::rest, {kSunken, 0x222222, Solid{0x0B0B0B}, 0xD4D4D4, 1, 0}},
      {K::sunken, S::hover, {kSunken, 0x2E2E2E, Solid{0x0B0B0B}, 0xD4D4D4, 1, 0}},
      {K::sunken, S::press, {kSunken, 0x222222, Solid{0x0B0B0B}, 0xD4D4D4, 1, 0}},
      {K::knob, S::rest, {kKnobRestHover, 0x0E0E0E, Gradient{0x262626, 0x1A1A1A}, 0xEDEDED, 1, 0}},
      {K::knob, S::hover, {kKnobRestHover, 0x0E0E0E, Gradient{0x2A2A2A, 0x1F1F1F}, 0xEDEDED, 1, 0}},
      {K::knob, S::press, {kSunkPress, 0x0E0E0E, Gradient{0x191919, 0x1F1F1F}, 0xEDEDED, 1, 0}},
      {K::ghost, S::rest, {{}, std::nullopt, Clear{}, 0xA1A1A1, 1, 0}},
      {K::ghost, S::hover, {{}, std::nullopt, Solid{0x171717}, 0xEDEDED, 1, 0}},
      {K::ghost, S::press, {{}, std::nullopt, Solid{0x1F1F1F}, 0xEDEDED, 1, 0}},
  };
  return rows;
}

const Look& expected_rest(K kind) {
  for (const Row& row : look_table()) {
    if (row.kind == kind && row.state == S::rest) return row.expected;
  }
  // Returning a reference needs an object that outlives the call, so a kind without a rest row
  // gets this static default Look.
  static const Look none;
  return none;
}

TEST(LookTable, EveryKindAtRestHoveredAndPressed) {
  // Twelve kinds in three states make 36 rows. It is an ASSERT because the loop below only visits
  // rows that exist and would not notice a missing one.
  ASSERT_EQ(look_table().size(), kControlKinds.size() * 3);
  for (const Row& row : look_table()) {
    SCOPED_TRACE(::testing::Message() << "kind " << int(row.kind) << " state " << int(row.state));
    EXPECT_EQ(live(row.kind, row.state), row.expected);
    EXPECT_EQ(look(row.kind, row.state), row.expected);
  }
}

TEST(LookTable, FocusRingsTheRestLookAndDisabledDimsIt) {
  // Both are opaque and unblurred; the ring reaches 4 px out and the gap 2.
  const Shade ring{0xF0562AFF, 0, 0, 0, 4, false};
  const Shade gap{0x111111FF, 0, 0, 0, 2, false};
  for (K kind : kControlKinds) {
    SCOPED_TRACE(int(kind));
    Look focused = expected_rest(kind);
    // Both go in front of the kind's own shades, ring first. Vectors compare element by element,
    // so the order is part of what is checked.
    focused.shades.insert(focused.shades.begin(), {ring, gap});
    EXPECT_EQ(look(kind, S::focus), focused);
    Look disabled = expected_rest(kind);
    disabled.opacity = 0.38f;
    EXPECT_EQ(look(kind, S::disabled), disabled);
  }
}

TEST(LookTable, BorderedKindsAreTheSeven) {
  for (K kind : kControlKinds) {
    // Spelt out rather than read from the table, so a kind added later is expected to have no
    // border until it is named here.
    const bool bordered = kind == K::primary || kind == K::secondary || kind == K::chip || kind == K::chip_on ||
                          kind == K::groove || kind == K::sunken || kind == K::knob;
    EXPECT_EQ(is_bordered(kind), bordered) << int(kind);
  }
}

// A negative offset moves further up, not back towards zero: under a border 1 becomes 2 and -1
// becomes -2, while 0 stays 0. Outer shades keep their offset either way.
TEST(LookShadows, InsetOffsetsMoveAPixelFurtherOnlyUnderABorder) {
  struct Case {
    Shade shade;
    bool border;
    float y;
  };
  const Case cases[] = {
      {up(0xFFFFFF14, 1), true, 2},       {up(0x00000033, -1), true, -2}, {up(0x00000080, 0, 2), true, 0},
      {out(0x000000CC, 1, 2), true, 1},   {up(0xFFFFFF1A, 1), false, 1},  {up(0x00000033, -1), false, -1},
      {out(0xBE300030, 6, 16), false, 6},
  };
  for (const Case& c : cases) {
    Look l;
    l.shades = {c.shade};
    if (c.border) l.border = 0x111111;
    const std::vector<ui::BoxShadow> shadows = l.shadows();
    ASSERT_EQ(shadows.size(), 1u);
    // y is an 8-bit integer, which a stream would print as a character; the cast makes the failure
    // message show a number.
    EXPECT_EQ(shadows[0].offset.y, c.y) << int(c.shade.y) << (c.border ? " bordered" : "");
    EXPECT_EQ(shadows[0].colour, ui::rgba(c.shade.colour));
    EXPECT_EQ(shadows[0].blur, c.shade.blur);
    EXPECT_EQ(shadows[0].inset, c.shade.inset);
  }
  // The ring and the raised outline keep their spread.
  EXPECT_EQ(look(K::raised, S::focus).shadows()[0].spread, 4);
  // Index 3, because the focused raised look lists the ring, the gap, the inner highlight and then
  // the outline.
  EXPECT_EQ(look(K::raised, S::focus).shadows()[3].spread, 1);
}

TEST(LookPaint, WritesWhatTheLookSetsAndKeepsOpacityAndInsetWhenPlain) {
  // The starting values differ from what the first look writes, so a kept field can be told from a
  // written one. The three paints below share this style, each starting from what the one before
  // left.
  ui::Style style;
  style.background = ui::solid(ui::rgb(0x123456));
  style.border_colour = ui::rgb(0x654321);
  style.box_shadows = {ui::BoxShadow{.colour = ui::rgb(0xFF0000), .offset = {3, 3}, .blur = 1}};
  style.opacity = 0.5f;
  style.inset.top = ui::px(3);

  live(K::ghost, S::rest).paint(style);
  EXPECT_EQ(style.background, ui::solid(ui::hsla(0, 0, 0, 0)));  // clear replaces the old background
  EXPECT_EQ(style.border_colour, ui::rgb(0x654321));             // no border colour: kept
  EXPECT_TRUE(style.box_shadows.empty());                        // the whole list is replaced
  EXPECT_EQ(style.text.colour, ui::rgb(0xA1A1A1));
  EXPECT_EQ(style.opacity, 0.5f);
  EXPECT_EQ(style.inset.top, ui::px(3));

  live(K::primary, S::press).paint(style);
  EXPECT_EQ(style.background, ui::linear_gradient(180, {ui::rgb(0xBE3000), 0}, {ui::rgb(0xD23F0D), 1}));
  EXPECT_EQ(style.border_colour, ui::rgb(0x7A1F00));
  EXPECT_EQ(style.inset.top, ui::px(1));
  EXPECT_EQ(style.box_shadows.size(), 2u);

  look(K::chip, S::disabled).paint(style);
  EXPECT_EQ(style.opacity, 0.38f);
  EXPECT_EQ(style.background, ui::solid(ui::rgb(0x121212)));

  // Onto a partial style, only what the look sets is set.
  ui::StyleRefinement partial;
  live(K::selected, S::rest).paint(partial);
  EXPECT_EQ(partial.values.background, ui::solid(ui::rgb(0x1C1C1C)));
  EXPECT_FALSE(partial.values.border_colour);
  // A look without shades still sets the list, to an empty one, which is not the same as leaving
  // it unset.
  EXPECT_EQ(partial.values.box_shadows, std::vector<ui::BoxShadow>{});
  EXPECT_FALSE(partial.values.opacity);
  EXPECT_FALSE(partial.values.inset.top);
}

}  // namespace
}  // namespace corvelin::app::controls
