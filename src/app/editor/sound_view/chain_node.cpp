/*
 * Builds a node as a column of three children, upper line, dot and lower line, with the state
 * choosing the dot's look and the position choosing which lines are coloured.
 */
#include "app/editor/sound_view/chain_node.h"

#include <utility>

#include "app/editor/sound_view/chain_layout.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor::sound_view {
namespace {

constexpr std::uint32_t kLine = 0x222222;

// The line's part of the column, or a spacer where the chain has no neighbour.
ui::Div segment(bool line) {
  // An uncoloured part keeps its place, so the dot does not move on the first step.
  ui::Div part = ui::div().w(1);
  if (line) part.bg(ui::rgb(kLine));
  return part;
}

}  // namespace

ui::Div chain_node(std::uint8_t state, bool first, bool last) {
  ui::Div dot = ui::div().size(10).rounded(9999).flex_none();
  switch (state) {
    case kStepOn: dot.bg(ui::rgb(0xEDEDED)); break;
    case kStepOff: dot.border(1).border_colour(ui::rgb(0xA1A1A1)); break;
    default: dot.border(1).border_dashed().border_colour(ui::rgb(0x8A8A8A)); break;
  }
  // The dot spans 9 to 19 px from the top; the lower part fills the remaining height to reach the
  // next group.
  return ui::div()
      .flex()
      .flex_col()
      .items_center()
      .w(12)
      .flex_none()
      .child(segment(!first).h(9).flex_none())
      .child(std::move(dot))
      .child(segment(!last).flex_grow());
}

}  // namespace corvelin::app::editor::sound_view
