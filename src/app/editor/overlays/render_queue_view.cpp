/*
 * Builds two overlays from `Editor::render_queue`: the scrolling list of graphics and the card
 * over one clip. Each is made anew when the editor draws, and gives nothing when its state, the
 * open project or its place on screen is lacking. Handlers run after the drawing that made them,
 * so they hold a weak editor handle and copies of keys, not references to rows. Action buttons go
 * to `render_act`; pressing outside the list or leaving the card changes the shared state and asks
 * for a redraw, which then leaves the overlay out.
 */
#include "app/editor/overlays/render_queue_view.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/controls/popovers.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/overlays/placement.h"
#include "app/editor/overlays/press_guard.h"
#include "app/editor/rooms/view_parts.h"
#include "app/render_view/render_pieces.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/widgets/anchored.h"
#include "ui/widgets/deferred.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using Weak = ui::WeakEntity<Editor>;
using render_view::RenderRow;
using render_view::RowState;

constexpr const char* kQueueMono = "Sometype Mono";
// Every row is as tall as the others (its two lines of text decide, about 41.5 px), so the rows away from the
// list's view are spacers of that height; the rows start under the heading, whose height is reckoned too, and
// the rows built beyond either edge absorb what either is off by.
constexpr float kRowHeight = 41.5f;
// Both the popover's greatest height and the height of the view used to choose which rows are
// built; the two must stay equal or rows could be missing at the lower edge.
constexpr float kListHeight = 360;
// Set on the popover and also taken off the scroll position in `render_queue`, so a change here
// reaches both.
constexpr float kListPadding = 6;
// The heading's padding of 6 above and 8 below, and 13 for its line of text. Change it together
// with the heading's own padding.
constexpr float kHeadingHeight = 27;
// Three rows are 124.5 px of slack at each edge.
constexpr std::size_t kRowsBeyond = 3;

// The row of the clip whose card is asked for, or null when no card is asked for or its row has
// left the list. The pointer leads into `render_queue.rows`, so it is good only until those rows
// change.
const RenderRow* card_row(const Editor& e) {
  if (!e.render_queue.card) return nullptr;
  const auto& rows = e.render_queue.rows;
  const auto found =
      std::find_if(rows.begin(), rows.end(), [&](const RenderRow& r) { return r.key == *e.render_queue.card; });
  return found == rows.end() ? nullptr : &*found;
}

}  // namespace

// The buttons and the 48 px progress bar keep their width, while the text column takes what
// remains. Its `min_w(0)` lets it become narrower than its text, without which a long title would
// push the buttons out instead of being truncated.
ui::AnyElement queue_row(const Editor& e, const RenderRow& row, ui::Context<Editor>& cx) {
  const Weak weak = cx.weak_entity();
  ui::Div buttons = ui::div().flex().flex_row().flex_none().gap(4);
  for (const timeline::RenderAction action : row.actions) {
    // The id carries the row's key, as several rows can offer the same action at once.
    const render_view::ActionButton look = render_view::queue_button(action, row.key);
    ui::Div button = render_view::small_button(look.id, look.label, look.accent);
    // The key and the action are copied into the handler: `row` is a reference that may be gone by
    // the time of the click.
    button.on_click(on_editor<ui::ClickEvent>(
        weak,
        [key = row.key, action](Editor& ed, ui::Window&, ui::Context<Editor>& c) { render_act(ed, key, action, c); }));
    buttons.child(marked(std::move(button), look.id, e));
  }
  return ui::AnyElement(ui::div()
                            .flex()
                            .flex_row()
                            .items_center()
                            .gap(10)
                            .padding_top(8)
                            .padding_x(10)
                            .padding_bottom(4)
                            .rounded(9)
                            .text_size(12)
                            .text_colour(ui::rgb(0xD4D4D4))
                            .child(render_view::swatch(row.colour))
                            .child(ui::div()
                                       .flex()
                                       .flex_col()
                                       .gap(3)
                                       .flex_1()
                                       .min_w(0)
                                       .child(ui::text(row.title).truncate())
                                       .child(ui::text(row.detail)
                                                  .font_family(kQueueMono)
                                                  .text_size(10.5f)
                                                  .text_colour(ui::rgb(render_view::detail_colour(row.state)))
                                                  .truncate()))
                            .child(ui::div().flex_none().w(48).child(render_view::progress_bar(row.progress)))
                            .child(std::move(buttons)));
}

void toggle_render_queue(Editor& e, ui::Context<Editor>& cx) {
  // Only the flag changes; `render_queue` reads it at the next drawing and builds the popover or
  // leaves it out.
  e.render_queue.queue_open = !e.render_queue.queue_open;
  cx.notify();
}

std::optional<ui::AnyElement> render_queue(Editor& e, ui::Context<Editor>& cx) {
  if (!e.render_queue.queue_open || !e.state.is_open()) return std::nullopt;
  // The place is worked out from the marks, so without the ones it needs there is no popover in
  // this drawing, though the queue stays open.
  const std::optional<ui::Point> origin = placement::render_queue_origin(*e.marks);
  if (!origin) return std::nullopt;
  const Weak weak = cx.weak_entity();
  ui::Div popover = ui::div()
                        .id("render-queue")
                        .absolute()
                        .left(origin->x)
                        .top(origin->y)
                        .w(340)
                        .max_h(kListHeight)
                        .overflow_y_scroll()
                        .track_scroll(e.render_queue.queue_scroll)
                        .padding(kListPadding)
                        .flex()
                        .flex_col()
                        .child(ui::div()
                                   .flex()
                                   .flex_row()
                                   .items_center()
                                   .padding_top(6)
                                   .padding_right(10)
                                   .padding_bottom(8)
                                   .padding_left(10)
                                   .child(ui::div()
                                              .flex_1()
                                              .font_family(kQueueMono)
                                              .text_size(10)
                                              .text_colour(ui::rgb(0x8A8A8A))
                                              .child(ui::text("RENDER QUEUE")))
                                   .child(ui::text("one at a time, nearest the playhead first")
                                              .text_size(11)
                                              .text_colour(ui::rgb(0x8A8A8A))));
  // Pointers to rows rather than copies, used only while this popover is being built.
  const std::vector<const RenderRow*> listed = render_view::queue_rows(e.render_queue);
  // The offset is negative when scrolled down, and `max` keeps a positive one from counting. The
  // result is measured from the first row, so it is -33 at rest. Scrolled by 500, it is 500 - 6 -
  // 27 = 467 and the view ends at 827: counting from zero, rows 11 (from 456.5) to 19 (up to 830)
  // touch it, and `kRowsBeyond` asks for three more at each edge.
  const float top = std::max(0.0f, -e.render_queue.queue_scroll.offset().y) - kListPadding - kHeadingHeight;
  const render_view::RowSpan built =
      render_view::rows_in_view(listed.size(), kRowHeight, top, top + kListHeight, kRowsBeyond);
  // Stands for rows that are not built, so the content's height and the scroll range stay those of
  // the full list. No rows, no element.
  const auto spacer = [&](std::size_t rows) {
    if (rows > 0) popover.child(ui::div().flex_none().h(static_cast<float>(rows) * kRowHeight));
  };
  spacer(built.first);
  // `built.last` is one past the last row built, so the two spacers and the built rows add up to
  // `listed.size()` rows.
  for (std::size_t i = built.first; i < built.last; ++i) popover.child(queue_row(e, *listed[i], cx));
  spacer(listed.size() - built.last);
  if (listed.empty()) {
    popover.child(ui::div()
                      .padding_y(8)
                      .padding_x(10)
                      .text_size(12)
                      .text_colour(ui::rgb(0x8A8A8A))
                      .child(ui::text("Every graphic is rendered. Playback and export use the cache.")));
  }
  popover = controls::popover_surface(stops_presses(std::move(popover)));
  popover.on_mouse_down_outside([weak](const ui::MouseDownEvent& event, ui::Window&) {
    (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) {
      // The render button toggles the queue itself. Were its press to close the queue here, the
      // click that follows would open it again.
      if (placement::inside(*ed.marks, "render-button", event.position)) return;
      ed.render_queue.queue_open = false;
      c.notify();
    });
  });
  // Priority 2 puts the queue over the render card, which has 1.
  return ui::AnyElement(ui::deferred(ui::AnyElement(marked(std::move(popover), "render-queue", e))).with_priority(2));
}

// Needs a row for the clip, an open project and a box for the clip on the timeline; if one is
// lacking, no card shows, and `render_queue.card` is left as it is.
std::optional<ui::AnyElement> render_card(Editor& e, ui::Context<Editor>& cx) {
  const RenderRow* row = card_row(e);
  OpenProject* open = e.state.open_project();
  if (!row || !open) return std::nullopt;
  // A row's key is also the clip's id on the timeline.
  const auto box = open->timeline.clip_box(row->key);
  if (!box) return std::nullopt;
  // Without a known timeline origin, the anchor is reckoned from (0, 0).
  const ui::Point anchor =
      placement::render_card_anchor(e.render_queue.timeline_origin.value_or(ui::Point{}), box->x, box->y);
  const Weak weak = cx.weak_entity();
  ui::Div head =
      ui::div()
          .flex()
          .flex_row()
          .items_center()
          .gap(8)
          .child(render_view::swatch(row->colour))
          .child(ui::div().flex_1().min_w(0).child(ui::text(row->title).text_size(12.5f).font_weight(600).truncate()))
          .child(ui::text(std::string(render_view::state_word(row->state)))
                     .font_family(kQueueMono)
                     .text_size(10.5f)
                     .text_colour(ui::rgb(render_view::state_colour(row->state))));
  ui::Div card = ui::div()
                     .id("render-card")
                     .relative()
                     .w(268)
                     .padding(12)
                     .flex()
                     .flex_col()
                     .gap(9)
                     .child(std::move(head))
                     .child(ui::text(row->detail).text_size(12).text_colour(ui::rgb(0xBDBDBD)));
  // In the other states the card has no bar, unlike a row of the queue, which has one in every
  // state.
  if (row->state == RowState::rendering || row->state == RowState::rendered) {
    card.child(render_view::progress_bar(row->progress));
  }
  card.child(ui::text(row->note).font_family(kQueueMono).text_size(10.5f).text_colour(ui::rgb(0x8A8A8A)));
  // Skipped when there are no actions, since an empty row would still add the card's 9 px gap.
  if (!row->actions.empty()) {
    ui::Div buttons = ui::div().flex().flex_row().gap(6);
    for (const timeline::RenderAction action : row->actions) {
      // These ids need no key, as there is only one card at a time.
      const render_view::ActionButton look = render_view::action_button(action);
      ui::Div button = render_view::small_button(look.id, look.label, look.accent);
      button.on_click(
          on_editor<ui::ClickEvent>(weak, [clip = row->key, action](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
            render_act(ed, clip, action, c);
          }));
      buttons.child(marked(std::move(button), look.id, e));
    }
    card.child(std::move(buttons));
  }
  card = controls::popover_surface(stops_presses(std::move(card)));
  card.on_hover([weak](bool hovered, ui::Window&) {
    (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) {
      ed.render_queue.card_hovered = hovered;
      // Leaving the card closes it: with `card` empty, `card_row` finds nothing at the next
      // drawing. `card_hovered` is set first and follows the pointer both ways.
      if (!hovered) ed.render_queue.card.reset();
      c.notify();
    });
  });
  // The card's bottom left corner sits on the anchor, so it stands above that point, and it is
  // moved as needed to stay 8 px inside the window.
  return ui::AnyElement(
      ui::deferred(ui::AnyElement(ui::anchored()
                                      .position(anchor)
                                      .anchor(ui::Corner::bottom_left)
                                      .snap_to_window_with_margin(8)
                                      .child(ui::AnyElement(marked(std::move(card), "render-card", e)))))
          .with_priority(1));
}

}  // namespace corvelin::app::editor
