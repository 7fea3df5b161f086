#pragma once
// The node beside one step group of the voice chain: a 12 px column with a line from the step above, the
// step's dot and a line on to the step below, so that stacked groups draw one line from the first dot to
// the last, like stops on a route.

#include <cstdint>

#include "ui/elements/styled_element.h"

namespace corvelin::app::editor::sound_view {

// `state` as in chain_layout.h: on a filled dot, off a ring, unavailable a dashed ring. The first step has
// no line above, the last none below.
ui::Div chain_node(std::uint8_t state, bool first, bool last);

}  // namespace corvelin::app::editor::sound_view
