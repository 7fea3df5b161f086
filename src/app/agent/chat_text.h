#pragma once
// The pieces the agent chat draws its text with: inline runs with bold, inline code and reference pills,
// Markdown blocks, a fenced code block, one row of the agent's tool activity with its state's dot, and the
// panel's small button. Each is built fresh on every render from what the caller hands in; none keeps state
// beyond the pill numbers and marks the reference context carries.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/agent_model/markdown.h"
#include "app/agent_model/row_state.h"
#include "app/controls/named_mark.h"
#include "ui/elements/styled_element.h"
#include "ui/style/colour.h"

namespace corvelin::ui {
class Window;
}

namespace corvelin::app::agent_view {

// What the chat's references are drawn against, made once per draw of the chat. The project and lanes
// are read while the texts are built; a pill's click goes to `jump`, which reaches the editor through a
// weak handle and does nothing once it is gone. Every text that shows pills takes the next numbers from
// `counter`, which starts at 0 for each draw, and records where its pills were painted in `marks`.
struct Pills {
  const Project* project = nullptr;
  const timeline::Lanes* lanes = nullptr;
  std::function<void(const agent::refs::Link&, ui::Window&)> jump;
  std::shared_ptr<controls::NamedMarks> marks = std::make_shared<controls::NamedMarks>();
  std::shared_ptr<std::size_t> counter = std::make_shared<std::size_t>(0);
};

// Spans as one wrapped text across the width: references that resolve as pills (grey in the person's
// `bubble`, violet in the agent's text), clickable as "agent-text-{n}" with pills marked "agent-pill-{}";
// without `pills`, or where a reference no longer resolves, its plain words.
ui::Div spans_text(const std::vector<agent::markdown::Span>& spans, const Pills* pills, bool bubble);

// A reply's blocks, one under another across the width.
ui::Div blocks_view(const std::vector<agent::markdown::Block>& blocks, const Pills* pills);

// The dot's colour: violet while running and once done, red for a failure, grey when denied or cut short.
ui::Hsla activity_dot_colour(agent::RowState state);

// The code's text in a dark box across the width; long lines wrap, nothing scrolls sideways.
ui::Div code_block(std::string text);

// The dot, then the row's words (which already say how the call went), taking the rest of the width.
ui::Div row_view(std::string text, agent::RowState state);

// The button without a click handler (the caller adds its own); `tinted` picks the violet face.
ui::Div agent_button(std::string id, std::string label, bool tinted);

}  // namespace corvelin::app::agent_view
