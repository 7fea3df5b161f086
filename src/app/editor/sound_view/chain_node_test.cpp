/*
 * Checks a node's lines and dot by building it in a probe and reading the resolved style of one
 * child at a time. The lines are tested for the four possible positions, the dot for its three
 * states.
 */
#include "app/editor/sound_view/chain_node.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/controls/testing/control_window.h"
#include "app/editor/sound_view/chain_layout.h"
#include "app/shell/testing/qt_application.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor::sound_view {
namespace {

// The resolved style of the node's part: 0 the line above, 1 the dot, 2 the line below.
ui::Style part(std::uint8_t state, bool first, bool last, std::size_t index) {
  corvelin::app::shell::testing::ensure_qt_application();
  // The fixed height gives the growing lower line room: 60 - 9 - 10 leaves 41 px.
  controls::testing::ProbedControl<ui::Div> probe([=] { return chain_node(state, first, last).h(60); }, index);
  return **probe.child;
}

// A spacer has no background, so it compares as no line.
bool line(const ui::Style& style) { return style.background == ui::solid(ui::rgb(0x222222)); }

TEST(ChainNode, LinesJoinTheStepsAndTheDotShowsTheState) {
  struct Case {
    const char* what;
    bool first;
    bool last;
    bool above;
    bool below;
  };
  const std::vector<Case> cases = {
      {"the only step", true, true, false, false},
      {"the first", true, false, false, true},
      {"a middle one", false, false, true, true},
      {"the last", false, true, true, false},
  };
  for (const Case& c : cases) {
    // Indices 0 and 2 are read separately, so a line drawn on the wrong side fails.
    EXPECT_EQ(line(part(kStepOn, c.first, c.last, 0)), c.above) << c.what;
    EXPECT_EQ(line(part(kStepOn, c.first, c.last, 2)), c.below) << c.what;
  }

  const ui::Style on = part(kStepOn, false, false, 1);
  EXPECT_EQ(on.background, ui::solid(ui::rgb(0xEDEDED)));
  EXPECT_EQ(on.border_widths, (ui::Edges<float>{}));
  const ui::Style off = part(kStepOff, false, false, 1);
  // A ring must not carry the fill of an on dot.
  EXPECT_NE(off.background, ui::solid(ui::rgb(0xEDEDED)));
  EXPECT_EQ(off.border_widths, (ui::Edges<float>{1, 1, 1, 1}));
  EXPECT_EQ(off.border_colour, ui::rgb(0xA1A1A1));
  EXPECT_EQ(off.border_style, ui::BorderStyle::solid);
  // The unavailable dot differs from the off ring in both colour and dash.
  const ui::Style mixed = part(kStepUnavailable, false, false, 1);
  EXPECT_EQ(mixed.border_colour, ui::rgb(0x8A8A8A));
  EXPECT_EQ(mixed.border_style, ui::BorderStyle::dashed);
}

}  // namespace
}  // namespace corvelin::app::editor::sound_view
