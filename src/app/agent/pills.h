#pragma once
// Reference pills: the chips of the references attached to the next message (and of a comment being
// written), and where a reference drawn inside wrapped chat text sits on screen, one box per line its words
// cover, so its pill can be painted over them.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/agent_model/refs.h"
#include "app/controls/named_mark.h"
#include "ui/elements/styled_element.h"

#include "ui/style/geometry.h"
#include "ui/text/line_cache.h"
#include "ui/text_input/interactive_text.h"

namespace corvelin::app::agent_view {

// A text as it was laid out: its wrapped lines, their height and where the first one's top left is in
// the window.
using TextLayout = ui::LaidOutText;

// The boxes, in window coordinates, covering the byte range (on character boundaries of the text) one
// line at a time: the first from the range's first character, every later one from the layout's left
// edge; none for an empty range or one the layout does not hold.
std::vector<ui::Bounds> pill_boxes(const TextLayout& layout, std::string_view text, ui::TextRange range);

// A chip: the label (11 px) and a close glyph in a small rounded box, marked under its id. The whole chip is
// the click target; the caller adds the handler.
ui::Div agent_pill_chip(std::string id, std::string label, std::shared_ptr<controls::NamedMarks> registry);

// The words on a pill's chip: its place's label in the open project, or its plain words when that is gone.
std::string pill_label(const agent::refs::Link& link, const Project& project, const timeline::Lanes& lanes);
// "Comment at {}" with the clock text of the time.
std::string comment_chip_label(double seconds);

// The composer's row of chips, wrapping: the comment chip ("agent-comment-chip") while a comment is being
// written, then one per pill label ("agent-composer-pill-{}"). None when there is nothing to show.
struct ChipRow {
  std::optional<double> comment;
  std::vector<std::string> labels;
  std::function<void(ui::Window&)> end_comment;
  std::function<void(std::size_t pill, ui::Window&)> remove_pill;
};
std::optional<ui::Div> chip_row(ChipRow row, std::shared_ptr<controls::NamedMarks> registry);

}  // namespace corvelin::app::agent_view
