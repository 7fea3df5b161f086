/*
 * Turns row states, actions and fractions into elements, ids, words and colours, keeping no state
 * between calls. For the queue, queue_rows picks rows by pointer, rows_in_view works out a range
 * from a count and pixel offsets alone, and queue_button names the buttons. For the driver,
 * describe joins describe_row over all the rows, ready ones included, and takes the button's text
 * from a separate map of states.
 */
#include "app/render_view/render_pieces.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "app/controls/face.h"
#include "app/drawing/painter_drawing.h"
#include "app/shell/fonts.h"
#include "app/timeline/render_tracker.h"
#include "app/timeline_view/primitives.h"
#include "core/params/debug_text.h"
#include "ui/elements/canvas.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::render_view {
namespace {

// Infinity counts as not a number here, so it gives 0, while a finite 1.7 gives 1.
double held_fraction(double fraction) { return std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0; }

// Lower-cased, spaces as "-": "Not now" gives "not-now".
std::string render_id_word(std::string_view name) {
  std::string word(name);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF, which a plain char can hold.
  for (char& c : word) c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

}  // namespace

// The fill is placed absolutely inside the relative track, so its percentage is of the track's
// width: 0.4 fills 40% of it.
ui::Div progress_bar(double fraction) {
  return ui::div()
      .relative()
      .w(ui::percent(100))
      .h(4)
      .rounded(2)
      .bg(ui::rgb(0x262626))
      .child(ui::div()
                 .absolute()
                 .left(0)
                 .top(0)
                 .h(4)
                 .rounded(2)
                 .w(ui::percent(static_cast<float>(held_fraction(fraction) * 100)))
                 .bg(ui::rgb(0xA1A1A1)));
}

ui::AnyElement ring_element(double progress, float size) {
  // Only the top is bounded here: 1.5 becomes 1, while a negative value passes through and is
  // dropped by the arc test when painting.
  const double arc = std::isfinite(progress) ? std::min(progress, 1.0) : 0.0;
  // Nothing to prepare before painting. The paint callback holds arc by value because it can run
  // after this function has returned.
  return ui::AnyElement(ui::canvas([](const ui::Bounds&, ui::PrepaintContext&) {},
                                   [arc](const ui::Bounds& b, ui::PaintContext& pcx) {
                                     const drawing::Rect rect{b.origin.x, b.origin.y, b.size.width, b.size.height};
                                     drawing::PainterDrawing d(pcx.painter(), pcx.window(), rect,
                                                               std::string(fonts::kInterfaceFamily),
                                                               std::string(fonts::kMonospaceFamily));
                                     // Centred in the box, with half of the shorter side less 2 as
                                     // the last value: a 14 px box gives 6 around a centre 7 px
                                     // in.
                                     const timeline_view::Ring ring{0, 0, rect.x + rect.w / 2, rect.y + rect.h / 2,
                                                                    (std::min(rect.w, rect.h) - 2) / 2};
                                     // The whole track goes first so that the arc is painted over
                                     // it; 0.25 sweeps a quarter of the 2π turn.
                                     ring(d, drawing::hex(0x262626), 2 * std::numbers::pi);
                                     if (arc > 0) ring(d, drawing::hex(0xEDEDED), arc * 2 * std::numbers::pi);
                                   })
                            .size(size));
}

// The mask drops a top byte, so 0xFF2FD17A draws as 0x2FD17A. flex_none keeps the square from
// shrinking in a tight row.
ui::Div swatch(std::uint32_t rgb) { return ui::div().flex_none().w(9).h(9).rounded(3).bg(ui::rgb(rgb & 0xFFFFFF)); }

// Shape, text and id are set here, and controls::face gets the finished button with the kind that
// decides its look.
ui::Div small_button(std::string id, std::string label, bool primary) {
  ui::Div button = ui::div()
                       .id(ui::ElementId(std::move(id)))
                       .relative()
                       .flex()
                       .flex_none()
                       .items_center()
                       .justify_center()
                       .h(22)
                       .padding_x(8)
                       .rounded(6)
                       .border(1)
                       .text_size(11.5f)
                       .child(ui::text(std::move(label)).no_wrap());
  return controls::face(std::move(button), primary ? controls::ControlKind::primary : controls::ControlKind::secondary);
}

// Without a default label, a compiler that checks enum switches can point out a RowState added
// without a word.
std::string_view state_word(RowState state) {
  switch (state) {
    case RowState::ready: return "READY";
    case RowState::queued: return "QUEUED";
    case RowState::rendering: return "RENDERING";
    case RowState::rendered: return "DONE";
    case RowState::failed: return "FAILED";
    case RowState::stopped: return "STOPPED";
  }
  // Reached only by a value that matches no enumerator, such as a cast integer.
  return "STOPPED";
}

// Unlike detail_colour, this sets rendering apart from queued and stopped, which share a grey.
std::uint32_t state_colour(RowState state) {
  switch (state) {
    case RowState::ready:
    case RowState::rendered: return 0x2FD17A;
    case RowState::rendering: return 0xEDEDED;
    case RowState::failed: return 0xFF8A73;
    case RowState::queued:
    case RowState::stopped: return 0xBDBDBD;
  }
  return 0xBDBDBD;
}

std::uint32_t detail_colour(RowState state) {
  switch (state) {
    case RowState::ready:
    case RowState::rendered: return 0x2FD17A;
    case RowState::failed: return 0xFF8A73;
    case RowState::queued:
    case RowState::rendering:
    case RowState::stopped: return 0xA1A1A1;
  }
  return 0xA1A1A1;
}

// Kept apart from state_word because the words differ by more than case: rendered is "DONE" on the
// card but "rendered" in the dump.
std::string_view dump_word(RowState state) {
  switch (state) {
    case RowState::ready: return "ready";
    case RowState::queued: return "queued";
    case RowState::rendering: return "rendering";
    case RowState::rendered: return "rendered";
    case RowState::failed: return "failed";
    case RowState::stopped: return "stopped";
  }
  return "stopped";
}

// The id comes from name and not from the label, so Stop gets "card-stop" although its button
// reads "Stop rendering".
ActionButton action_button(timeline::RenderAction action) {
  std::string name;
  ActionButton button;
  switch (action) {
    case timeline::RenderAction::Stop: name = "Stop", button.label = "Stop rendering"; break;
    case timeline::RenderAction::Retry: name = "Retry", button.label = "Retry", button.accent = true; break;
    case timeline::RenderAction::Render: name = "Render", button.label = "Render now"; break;
    case timeline::RenderAction::Download: name = "Download", button.label = "Download", button.accent = true; break;
    case timeline::RenderAction::NotNow: name = "Not now", button.label = "Not now"; break;
  }
  button.id = "card-" + render_id_word(name);
  return button;
}

// The id follows the chip's label, so rewording a label changes the id. The key is added as it
// stands, which tells apart the same action on different rows.
ActionButton queue_button(timeline::RenderAction action, std::string_view key) {
  ActionButton button;
  button.label = std::string(timeline::chip_label(action));
  button.id = fmt::format("queue-{}-{}", render_id_word(button.label), key);
  // Download is accented on the card but not here.
  button.accent = action == timeline::RenderAction::Retry;
  return button;
}

// The pointers lead into ui.rows, so they hold only while that vector lives and is not resized or
// reassigned.
std::vector<const RenderRow*> queue_rows(const RenderUi& ui) {
  std::vector<const RenderRow*> listed;
  listed.reserve(ui.rows.size());
  for (const RenderRow& row : ui.rows) {
    if (row.state != RowState::ready) listed.push_back(&row);
  }
  return listed;
}

RowSpan rows_in_view(std::size_t count, float height, float top, float bottom, std::size_t beyond) {
  // Written as a negation so that a NaN height is caught along with zero and negative ones. An
  // infinite top or bottom is let through, as held brings it into range.
  if (!(height > 0) || !std::isfinite(height) || std::isnan(top) || std::isnan(bottom) || bottom < top) {
    return {0, count};
  }
  // Row r spans [r × height, (r + 1) × height): it meets the span from floor(top / height) to before
  // ceil(bottom / height).
  const auto held = [count](double rows) {
    if (!(rows > 0)) return std::size_t{0};
    // Compared before the cast, since converting a double too large for size_t, infinity included,
    // is undefined.
    return rows >= static_cast<double>(count) ? count : static_cast<std::size_t>(rows);
  };
  const std::size_t first = held(std::floor(static_cast<double>(top) / height));
  const std::size_t end = std::max(first, held(std::ceil(static_cast<double>(bottom) / height)));
  // Each margin is cut to the rows there are on its side, so the unsigned arithmetic cannot wrap.
  // With 200 rows and 2 beyond, a span past the end has first and end at 200 and gives 198 to 200.
  return {first - std::min(first, beyond), end + std::min(count - end, beyond)};
}

std::string describe_row(const RenderRow& row) {
  std::string line = fmt::format("{} {}", row.key, dump_word(row.state));
  if (row.state == RowState::queued) {
    // A copy, so taking the spaces out leaves the row's own text alone.
    std::string reason = row.waiting.value_or("");
    std::erase(reason, ' ');
    // The space is added even without a reason, so such a row reads "queued " with a trailing
    // space.
    line += " " + reason;
  } else if (row.state == RowState::rendering) {
    line += fmt::format(" {:.2f}", row.progress);
  } else if (row.state == RowState::failed && row.needs_renderer) {
    // Download among the actions means the choice is still offered; without it the row counts as
    // put off.
    const bool asking =
        std::find(row.actions.begin(), row.actions.end(), timeline::RenderAction::Download) != row.actions.end();
    line += asking ? " needs-renderer:asking" : " needs-renderer:put-off";
  }
  // Layers are told in whatever state the row is, not just while rendering.
  if (!row.layers.empty()) {
    line += " layers ";
    for (std::size_t i = 0; i < row.layers.size(); ++i) line += fmt::format("{}{:.2f}", i ? "," : "", row.layers[i]);
  }
  if (row.narrow) line += " narrow";
  return line;
}

std::string describe(const RenderUi& ui, const std::map<std::string, timeline::RenderState, std::less<>>& states) {
  // Returns before the queue and card are looked at, so an open queue or a set card goes untold
  // without rows.
  if (ui.rows.empty()) return "renders none";
  std::string rows;
  for (const RenderRow& row : ui.rows) {
    if (!rows.empty()) rows += ' ';
    rows += describe_row(row);
  }
  // Reckoned from states and not from ui.rows, so the caller must pass a matching pair for the
  // line to agree with itself. No overall status gives an empty quoted text.
  const std::optional<timeline::Overall> overall = timeline::Overall::of(states);
  return fmt::format("renders {} | button {} | queue {} | card {}", rows, debug_quoted(overall ? overall->text() : ""),
                     ui.queue_open ? "open" : "closed", ui.card.value_or("none"));
}

}  // namespace corvelin::app::render_view
