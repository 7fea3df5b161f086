#pragma once
// The small drawing pieces the render queue, the render card and the render button share: the progress bar
// and ring, the swatch of a graphic's colour, the small buttons, the words and colours of the row states and
// actions, which rows the queue lists, and the queue's line in the driver's dump.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/render_view/render_ui.h"
#include "app/timeline/render_state.h"
#include "ui/element_tree/element.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::render_view {

// A full-width track 4 high in 0x262626, filled from the left to the fraction (held to 0..1; not a
// number fills nothing) in 0xA1A1A1.
ui::Div progress_bar(double fraction);
// A size × size ring: its whole track in 0x262626 and, above 0, an arc of the progress (at most a whole
// turn) in 0xEDEDED, from twelve o'clock clockwise.
ui::AnyElement ring_element(double progress, float size);
// A 9 px square, corners of 3, in the colour.
ui::Div swatch(std::uint32_t rgb);
// A 22 px button with the id: the primary look when primary, else the plain one.
ui::Div small_button(std::string id, std::string label, bool primary);

// "READY", "QUEUED", "RENDERING", "DONE", "FAILED", "STOPPED", and their colours on the card.
std::string_view state_word(RowState state);
std::uint32_t state_colour(RowState state);
// The colour of a queue row's detail line: green for ready and rendered, coral for failed, else grey.
std::uint32_t detail_colour(RowState state);
// "ready", "queued", "rendering", "rendered", "failed", "stopped".
std::string_view dump_word(RowState state);

// An action's button: its id ("card-" and its name lower-cased, spaces as "-"), label and accent look.
struct ActionButton {
  std::string id;
  std::string label;
  bool accent = false;
  friend bool operator==(const ActionButton&, const ActionButton&) = default;
};
ActionButton action_button(timeline::RenderAction action);
// A queue row's button: "queue-{label lower-cased, spaces as -}-{key}" and the chip's label; only Retry is
// the primary one.
ActionButton queue_button(timeline::RenderAction action, std::string_view key);

// The rows the queue lists: every row not simply ready, in row order.
std::vector<const RenderRow*> queue_rows(const RenderUi& ui);

// The rows [first, last) of a list of `count` rows, each `height` tall, that meet the span from `top` to
// `bottom` (px down the list from its first row) or lie within `beyond` rows of it. Every row when the
// span or the height is not a usable number.
struct RowSpan {
  std::size_t first = 0;
  std::size_t last = 0;
  friend bool operator==(const RowSpan&, const RowSpan&) = default;
};
RowSpan rows_in_view(std::size_t count, float height, float top, float bottom, std::size_t beyond);

// The queue's line for the driver: "renders none" without rows, else "renders {rows} | button {the overall
// status, quoted} | queue open|closed | card {key}|none".
std::string describe(const RenderUi& ui, const std::map<std::string, timeline::RenderState, std::less<>>& states);
// One row of that line: its key, state word, the state's detail, its layers and the narrow mark.
std::string describe_row(const RenderRow& row);

}  // namespace corvelin::app::render_view
