/*
 * Turns parsed chat Markdown, activity rows and button labels into UI elements. `blocks_view`
 * walks a reply in order and sends paragraphs and list items through `spans_text`, fenced code
 * through `code_block`. `spans_text` swaps each reference that resolves for its label and, if
 * there is at least one, lays a canvas under the clickable words to paint the pill frames. The
 * text's layout callback hands the canvas the positions through a shared `Painted`. Pill numbers
 * come from the caller's counter, so the order in which texts are built decides them.
 */
#include "app/agent/chat_text.h"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "app/agent/pills.h"
#include "app/controls/face.h"
#include "ui/elements/canvas.h"
#include "ui/elements/text_element.h"
#include "ui/paint/painter.h"
#include "ui/paint/quad.h"
#include "ui/style/background.h"
#include "ui/text_input/interactive_text.h"

namespace corvelin::app::agent_view {

namespace {
constexpr std::uint32_t kViolet = 0xA78BFA;
constexpr std::uint32_t kGrey = 0x8A8A8A;
constexpr std::uint32_t kCodeText = 0xD6CAFC;
constexpr std::string_view kNoBreakSpace = "\u00A0";

ui::Hsla at_alpha(std::uint32_t hex, float alpha) {
  ui::Hsla colour = ui::rgb(hex);
  colour.a = alpha;
  return colour;
}

// How a pill looks in the agent's text and in the person's own bubble.
struct PillLook {
  ui::Hsla label;
  ui::Hsla fill;
  ui::Hsla border;
};
PillLook pill_look(bool bubble) {
  if (bubble) return {ui::rgb(0xEDEDED), at_alpha(0x3A3A3A, 0.9f), ui::rgb(0x4A4A4A)};
  return {ui::rgb(kCodeText), at_alpha(kViolet, 0.14f), at_alpha(kViolet, 0.27f)};
}

// A label's words never part: every space becomes a no-break space, and one more keeps the pill's
// right edge off the last letter.
std::string unbreakable(std::string_view label) {
  std::string out;
  // A no-break space takes two bytes, so each replaced space adds one: "a b" grows from 3 bytes to
  // 6 with the one at the end. The reserve covers labels with up to two spaces; beyond that the
  // string simply grows.
  out.reserve(label.size() + 2 * kNoBreakSpace.size());
  // Going byte by byte cannot damage a character: in UTF-8 the byte of a plain space never occurs
  // inside a multi-byte one.
  for (const char c : label) {
    if (c == ' ') {
      out += kNoBreakSpace;
    } else {
      out += c;
    }
  }
  out += kNoBreakSpace;
  return out;
}

// Where the words of one text went, for the pills under them.
struct Painted {
  // Written by the text's layout callback and read by the canvas when it paints. Both closures
  // share ownership, since they run after `spans_text` has returned.
  ui::LaidOutText layout;
};

}  // namespace

ui::Div spans_text(const std::vector<agent::markdown::Span>& spans, const Pills* pills, bool bubble) {
  const PillLook look = pill_look(bubble);
  std::string text;
  std::vector<ui::TextRun> runs;
  std::vector<ui::TextRange> ranges;
  // Grows in step with `ranges`: `links[i]` belongs to `ranges[i]`, which is how the pill index of
  // a click finds its link.
  std::vector<agent::refs::Link> links;
  for (const agent::markdown::Span& span : spans) {
    const std::size_t start = text.size();
    if (pills && span.link && pills->project && pills->lanes) {
      // A reference that does not resolve falls through to the plain path below, so it gets no
      // range, no number and no click.
      if (const auto target = agent::refs::resolve(*span.link, *pills->project, *pills->lanes)) {
        text += unbreakable(target->label);
        runs.push_back({.range = {start, text.size()}, .colour = look.label});
        ranges.push_back({start, text.size()});
        links.push_back(*span.link);
        continue;
      }
    }
    text += span.text;
    // Ranges are byte offsets into the joined text: after "Go " a bold "now" gets the run {3, 6}.
    // A span that is both bold and code gets two runs over the same range.
    const ui::TextRange range{start, text.size()};
    if (span.bold) runs.push_back({.range = range, .weight = 600.0f});
    if (span.code) runs.push_back({.range = range, .colour = ui::rgb(kCodeText), .background = ui::rgb(0x262626)});
  }
  if (ranges.empty()) return ui::div().w_full().child(ui::text(std::move(text)).runs(std::move(runs)));

  // `pills` cannot be null here, because a range is only added in the branch that checked it. The
  // text takes as many numbers as it has pills: with the counter at 2 and two pills it uses 2 and
  // 3, and the next text starts at 4.
  const std::size_t first = *pills->counter;
  *pills->counter += ranges.size();
  auto painted = std::make_shared<Painted>();
  // `text` and `ranges` must not be moved from here: the canvas below still captures them.
  ui::InteractiveText words = ui::interactive_text(fmt::format("agent-text-{}", first), text, ranges)
                                  .runs(std::move(runs))
                                  .on_laid_out([painted](const ui::LaidOutText& layout) { painted->layout = layout; })
                                  .on_click([jump = pills->jump, links](std::size_t pill, ui::Window& window) {
                                    // `jump` may be unset, and calling an empty `std::function`
                                    // throws, so it is tested first.
                                    if (jump && pill < links.size()) jump(links[pill], window);
                                  });
  // Painted under the words, so the label stays readable on any fill. The lines are known by then: the
  // whole tree prepaints before anything paints.
  ui::Canvas under =
      ui::canvas([painted, text, ranges, first, look, marks = pills->marks](const ui::Bounds&, ui::PaintContext& cx) {
        for (std::size_t i = 0; i < ranges.size(); ++i) {
          // A pill that wraps has one box for each piece. Every piece gets a frame, but only the
          // first is recorded as the pill's mark.
          const std::vector<ui::Bounds> boxes = pill_boxes(painted->layout, text, ranges[i]);
          if (boxes.empty()) continue;
          if (marks) (*marks)[fmt::format("agent-pill-{}", first + i)] = boxes.front();
          for (const ui::Bounds& box : boxes) {
            // A box at x 10, 40 wide and 19 high, gives a frame from x 7 to x 50 that is 17 high,
            // one unit in from the top and the bottom.
            ui::Quad quad;
            // A little wider on the left only: the right edge stays where the label's trailing space ends.
            quad.bounds = {{box.origin.x - 3, box.origin.y + 1}, {box.size.width + 3, box.size.height - 2}};
            quad.background = ui::solid(look.fill);
            quad.border_widths = {1, 1, 1, 1};
            quad.border_colour = look.border;
            quad.corner_radii = {5, 5, 5, 5};
            cx.painter().paint_quad(quad);
          }
        }
      });
  // The canvas comes first so that it paints before the words, and is absolute so that it takes no
  // room: the words alone set the height.
  return ui::div()
      .w_full()
      .relative()
      .child(std::move(under).absolute().top(0).left(0).size_full())
      .child(std::move(words));
}

ui::Div blocks_view(const std::vector<agent::markdown::Block>& blocks, const Pills* pills) {
  ui::Div column =
      ui::div().w_full().flex().flex_col().gap(7).text_size(12.5f).line_height(19).text_colour(ui::rgb(0xD4D4D4));
  // Blocks are built in reading order with the same `pills`, so numbers run on through paragraphs
  // and list items. A block of none of these three kinds adds nothing.
  for (const agent::markdown::Block& block : blocks) {
    if (const auto* paragraph = std::get_if<agent::markdown::Paragraph>(&block.value)) {
      column.child(spans_text(paragraph->spans, pills, false));
    } else if (const auto* list = std::get_if<agent::markdown::List>(&block.value)) {
      ui::Div items = ui::div().w_full().flex().flex_col().gap(3);
      for (const agent::markdown::Item& item : list->items) {
        // The marker keeps its own width and the text takes the rest. Without the zero minimum
        // width, a long unbroken word could push the row wider than the column instead of letting
        // the text shrink to fit.
        items.child(ui::div()
                        .w_full()
                        .flex()
                        .flex_row()
                        .gap(6)
                        .child(ui::div().flex_none().text_colour(ui::rgb(kGrey)).child(ui::text(item.marker)))
                        .child(ui::div().flex_1().min_w(0).child(spans_text(item.spans, pills, false))));
      }
      column.child(std::move(items));
    } else if (const auto* code = std::get_if<agent::markdown::Code>(&block.value)) {
      column.child(code_block(code->text));
    }
  }
  return column;
}

ui::Hsla activity_dot_colour(agent::RowState state) {
  // There is no default case, so a compiler that checks enum switches can point out a state added
  // later; the return below catches values outside the listed ones.
  switch (state) {
    case agent::RowState::running:
    case agent::RowState::done: return ui::rgb(kViolet);
    case agent::RowState::failed: return ui::rgb(0xF87171);
    case agent::RowState::denied:
    case agent::RowState::interrupted: return ui::rgb(kGrey);
  }
  return ui::rgb(kGrey);
}

ui::Div code_block(std::string text) {
  return ui::div()
      .w_full()
      .padding(8)
      .rounded(7)
      .bg(ui::rgb(0x0B0B0B))
      .border(1)
      .border_colour(ui::rgb(0x181818))
      .font_family("Sometype Mono")
      .text_size(11)
      .text_colour(ui::rgb(0xD4D4D4))
      .child(ui::text(std::move(text)));
}

ui::Div row_view(std::string text, agent::RowState state) {
  // The dot sits 6 down and is 6 high, so its centre is at 9, close to the middle (8.5) of the
  // first 17 high line. It stays by that line when the text wraps.
  return ui::div()
      .w_full()
      .flex()
      .flex_row()
      .gap(8)
      .text_size(11.5f)
      .line_height(17)
      .text_colour(ui::rgb(0xA1A1A1))
      .child(ui::div().size(6).rounded(3).margin_top(6).flex_none().bg(activity_dot_colour(state)))
      .child(ui::div().flex_1().min_w(0).child(ui::text(std::move(text))));
}

ui::Div agent_button(std::string id, std::string label, bool tinted) {
  ui::Div button = ui::div()
                       .id(id)
                       .flex()
                       .flex_row()
                       .items_center()
                       .flex_none()
                       .padding_y(4)
                       .padding_x(9)
                       .rounded(7)
                       .text_size(11.5f)
                       .child(ui::text(std::move(label)));
  // Both faces get the same padding and text size; only the chip has its border width set here.
  if (tinted) return controls::face_tinted(std::move(button), controls::ControlKind::secondary, ui::rgb(kViolet));
  return controls::face(std::move(button).border(1), controls::ControlKind::chip);
}

}  // namespace corvelin::app::agent_view
