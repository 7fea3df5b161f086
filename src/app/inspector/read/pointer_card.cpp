/*
 * Lays the look's pointer settings over an empty style, resolves what is still unset to defaults
 * and builds the rows from the result. A project without a look and a look without pointer
 * settings therefore give the same card.
 */
#include "app/inspector/read/pointer_card.h"

#include <algorithm>
#include <utility>

#include "app/inspector/read/rows.h"
#include "core/model/project.h"

namespace corvelin::app::inspector::read {

Card pointer_card(const Project& project) {
  const std::optional<PointerStyle> look = project.look ? project.look->pointer : std::nullopt;
  const ResolvedPointer pointer = PointerStyle{}.over(look).resolved();
  std::vector<Row> rows;
  // An empty media list also passes this test and gets the notice. The rows below stay enabled
  // either way.
  if (std::none_of(project.media.begin(), project.media.end(),
                   [](const MediaItem& m) { return m.pointer.has_value(); }))
    rows.push_back(note_row("No pointer was recorded separately in this project, so these change nothing yet."));
  rows.push_back(slider("Size", Field::PointerSize, pointer.scale, 1, 4, 0.1, Format{Format::Times{1}}));
  rows.push_back(
      Row{Row::Toggle{"Hide When Idle", Field::PointerHidesWhenIdle, false, toggle_state({pointer.hides_when_idle})}});
  rows.push_back(Row{Row::Toggle{"Click Ripples", Field::ClickRipples, false, toggle_state({pointer.ripples_on})}});
  if (pointer.ripples_on) rows.push_back(colour_row("Ripple Colour", Field::RippleColour, pointer.ripple_color));
  return Card::scoped("Pointer", "project-wide", std::move(rows));
}

}  // namespace corvelin::app::inspector::read
