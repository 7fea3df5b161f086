#pragma once
// The small pieces the agent chat draws its text with: a fenced code block, one row of the agent's tool
// activity with its state's dot, and the panel's small button. Each is built fresh on every render from
// what the caller hands in; none keeps state.

#include <string>

#include "app/agent_model/row_state.h"
#include "ui/elements/styled_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::agent_view {

// The dot's colour: violet while running and once done, red for a failure, grey when denied or cut short.
ui::Hsla activity_dot_colour(agent::RowState state);

// The code's text in a dark box across the width; long lines wrap, nothing scrolls sideways.
ui::Div code_block(std::string text);

// The dot, then the row's words (which already say how the call went), taking the rest of the width.
ui::Div row_view(std::string text, agent::RowState state);

// The button without a click handler (the caller adds its own); `tinted` picks the violet face.
ui::Div agent_button(std::string id, std::string label, bool tinted);

}  // namespace corvelin::app::agent_view
