// The review bar above the timeline's lanes and the top bar's review chip. The bar shows the change the
// session has selected, which of how many it is, where it sits, Before and After, the arrows, Undo as far as
// the undo history reaches and Keep; the chip counts the edits waiting and opens the bar on them. Every
// button records its painted bounds under its id for the driver.

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/controls/buttons.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/view_parts.h"
#include "app/timeline/edits.h"
#include "app/timeline/review_marks.h"
#include "app/timeline/review_steps.h"
#include "ui/core/context.h"
#include "ui/elements/interactive.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {

namespace {

using Cx = ui::Context<Editor>;
using Handler = void (*)(Editor&, Cx&);

// An icon button of the bar or the chip: square, the icon at 14 px, a tinted hover and a tooltip.
ui::Div review_icon(const Editor& e, const std::string& id, std::string icon, ui::Hsla colour, std::string tip_text,
                    float size, float radius, ui::Hsla hover, Handler act, Cx& cx) {
  // The id serves both as the element's id and as the name of its mark, so it has to differ
  // between the bar and the chip: review-bar-prev and review-prev are two buttons with one
  // handler.
  ui::Div button = ui::div()
                       .id(ui::ElementId(id))
                       .flex()
                       .flex_none()
                       .items_center()
                       .justify_center()
                       .size(size)
                       .rounded(radius)
                       .cursor(ui::CursorStyle::pointing_hand)
                       .hover_style(ui::StyleRefinement().bg(hover))
                       .child(controls::icon(std::move(icon), colour).size(14));
  // The click closure holds a weak handle to the editor and a plain function pointer, so a painted
  // button neither keeps the editor alive nor refers to locals of the call that built it.
  button.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [act](Editor& ed, ui::Window&, Cx& c) { act(ed, c); }));
  // The mark goes on the button first and the tooltip around the result, so the recorded bounds
  // are those of the button itself.
  return controls::tip(marked(std::move(button), id, e), std::move(tip_text));
}

// Makes one half of the Before and After switch. It holds no state: the caller says whether it is
// selected, and that changes the text colour and the background but not the click, so pressing the
// lit half runs its handler again.
ui::Div segment(const Editor& e, const char* id, const char* label, bool selected, Handler act, Cx& cx) {
  ui::Div item = ui::div()
                     .id(id)
                     .flex()
                     .items_center()
                     .h(24)
                     .padding_x(10)
                     .rounded(6)
                     .text_size(11)
                     .cursor(ui::CursorStyle::pointing_hand)
                     .text_colour(ui::rgb(selected ? 0xE5DCFF : 0xA1A1A1))
                     .child(ui::text(label));
  if (selected) item.bg(ui::rgb(0x2E2648));
  item.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [act](Editor& ed, ui::Window&, Cx& c) { act(ed, c); }));
  return marked(std::move(item), id, e);
}

// The small functions from here on exist because a button takes a plain function pointer, which
// can't be a member of the editor. Before needs a picture made, so it goes to the review
// operations, while After is done here.
void before(Editor& e, Cx& cx) { e.review_before(cx); }
void after(Editor& e, Cx& cx) {
  // Going back to After clears the flag and leaves the before picture where it is, so pressing
  // Before again on the same change can show it without another render.
  if (OpenProject* open = e.state.open_project()) open->review.showing_before = false;
  cx.notify();
}
void close_bar(Editor& e, Cx& cx) {
  // Closing keeps the selected revision. When the bar is opened again, review_open returns to that
  // change if it is still listed.
  if (OpenProject* open = e.state.open_project()) open->review.open = false;
  cx.notify();
}
// The arrows of the bar and of the chip both end here. review_step also opens the bar, so the
// chip's arrows work while it is closed.
void previous(Editor& e, Cx& cx) { e.review_step(false, cx); }
void next(Editor& e, Cx& cx) { e.review_step(true, cx); }

// Each line "{author} · {label}", newest first, at most eight.
std::string waiting_list(const timeline::review::Marks& marks) {
  std::vector<std::string> lines;
  // The edits are walked from the back, where the newest are, and the walk stops at eight lines.
  // With ten edits waiting, the list shows the tenth down to the third.
  for (auto edit = marks.edits.rbegin(); edit != marks.edits.rend() && lines.size() < 8; ++edit) {
    lines.push_back(fmt::format("{} \u00b7 {}", timeline::author_name(edit->author), edit->label));
  }
  // Joining puts line breaks between the lines and none at the end; with no edits the result is an
  // empty string.
  return fmt::format("{}", fmt::join(lines, "\n"));
}

}  // namespace

// Gives nothing without a project, with the bar closed, or when the selected change is no longer
// in the list. The last case matters because the list can be refreshed while the selection still
// names an old revision.
std::optional<ui::AnyElement> Editor::review_bar_view(Cx& cx) {
  OpenProject* open = state.open_project();
  if (!open || !open->review.open) return std::nullopt;
  const timeline::ReviewSession& review = open->review;
  // The selection is a revision and not a position, so its place is looked up on each build. The
  // index is valid just for this list and is not stored.
  const std::optional<std::size_t> index = timeline::change_index(review.changes, review.selected);
  if (!index) return std::nullopt;
  const timeline::review_bar::Change& change = review.changes[*index];
  const ui::Hsla hover = ui::rgb(0x241E38);

  ui::Div bar = ui::div()
                    .id("review-bar")
                    .flex()
                    .flex_row()
                    .flex_none()
                    .items_center()
                    .gap(10)
                    .h(46)
                    .w_full()
                    .padding_x(12)
                    .bg(ui::rgb(0x161320))
                    .border_bottom(1)
                    .border_colour(ui::rgb(0x352C50));
  bar.child(ui::div()
                .flex()
                .flex_none()
                .items_center()
                .justify_center()
                .size(24)
                .rounded(8)
                .bg(ui::rgb(0x241E38))
                .child(controls::icon("icons/sparkle.svg", ui::rgb(0xC4B2FF)).size(14)));
  // The index counts from zero and the badge from one, so index 1 in a list of five reads 2 of 5.
  // The badge doesn't wrap or shrink; the title beside it gives way instead.
  bar.child(ui::div()
                .flex_none()
                .padding_x(7)
                .padding_y(2)
                .rounded(6)
                .bg(ui::rgb(0x241E38))
                .font_family("Sometype Mono")
                .text_size(11)
                .text_colour(ui::rgb(0xCBB9FD))
                .child(ui::text(fmt::format("{} of {}", *index + 1, review.changes.size())).no_wrap()));
  // This column is the part that yields in a narrow window. The minimum width of zero lets it
  // become narrower than its text, without which the two lines would push the buttons out instead
  // of being cut short.
  bar.child(
      ui::div()
          .flex()
          .flex_col()
          .flex_shrink()
          .min_w(0)
          .gap(1)
          .child(ui::div()
                     .text_size(13)
                     .font_weight(500)
                     .text_colour(ui::rgb(0xEDEDED))
                     .child(ui::text(change.title()).truncate()))
          .child(ui::div().text_size(11).text_colour(ui::rgb(0xA89CC9)).child(ui::text(change.place).truncate())));
  // Both halves read the same flag, one of them negated, so exactly one is lit. The flag is set as
  // soon as Before is pressed, so the switch moves before the picture is ready.
  bar.child(ui::div()
                .flex()
                .flex_row()
                .flex_none()
                .items_center()
                .gap(2)
                .padding(2)
                .rounded(8)
                .bg(ui::rgb(0x1C1828))
                .child(segment(*this, "review-before", "Before", review.showing_before, before, cx))
                .child(segment(*this, "review-after", "After", !review.showing_before, after, cx)));
  // An empty filler takes the width left over and so holds the arrows, Undo, Keep and the close
  // button at the right end.
  bar.child(ui::div().flex_1());
  bar.child(review_icon(*this, "review-bar-prev", "icons/chevron-left.svg", ui::rgb(0xC4B2FF), "Previous change", 26, 7,
                        hover, previous, cx));
  bar.child(review_icon(*this, "review-bar-next", "icons/chevron-right.svg", ui::rgb(0xC4B2FF), "Next change", 26, 7,
                        hover, next, cx));

  // Worked out again on each build, because steps done or undone elsewhere change how far back
  // this change lies. The one value supplies the label, the tooltip and whether the button can be
  // pressed.
  const timeline::UndoReach reach = review_reach();
  ui::Div undo = ui::div()
                     .id("review-undo")
                     .flex()
                     .flex_none()
                     .items_center()
                     .h(26)
                     .padding_x(10)
                     .rounded(7)
                     .border(1)
                     .border_colour(ui::rgb(0x352C50))
                     .text_size(11.5f)
                     .text_colour(ui::rgb(0xE5DCFF))
                     .child(ui::text(reach.label()).no_wrap());
  // Outside the undo history the button stays in place but dimmed, with no pointer cursor and no
  // click handler. It still gets its mark and its tooltip, so the reason can be read and the
  // driver can find it.
  if (reach.kind == timeline::UndoReach::Kind::Outside) {
    undo.opacity(0.4f);
  } else {
    undo.cursor(ui::CursorStyle::pointing_hand).hover_style(ui::StyleRefinement().bg(hover));
    undo.on_click(
        on_editor<ui::ClickEvent>(cx.weak_entity(), [](Editor& ed, ui::Window&, Cx& c) { ed.review_undo(c); }));
  }
  bar.child(controls::tip(marked(std::move(undo), "review-undo", *this), reach.tip()));

  ui::Div keep = ui::div()
                     .id("review-keep")
                     .flex()
                     .flex_none()
                     .items_center()
                     .h(26)
                     .padding_x(12)
                     .rounded(7)
                     .bg(ui::rgb(0xA78BFA))
                     .hover_style(ui::StyleRefinement().bg(ui::rgb(0xB9A2FF)))
                     .cursor(ui::CursorStyle::pointing_hand)
                     .text_size(11.5f)
                     .font_weight(600)
                     .text_colour(ui::rgb(0x140F22))
                     .child(ui::text("Keep"));
  // Keep has no disabled form, unlike Undo, because it needs no undo history. The handler looks
  // the change up again when clicked and does nothing if it has gone by then.
  keep.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [](Editor& ed, ui::Window&, Cx& c) { ed.review_keep(c); }));
  bar.child(controls::tip(marked(std::move(keep), "review-keep", *this), "Keep this change: it's reviewed"));
  bar.child(review_icon(*this, "review-close", "icons/close.svg", ui::rgb(0xA1A1A1), "Stop reviewing", 26, 7, hover,
                        close_bar, cx));
  // The bar as a whole is marked as well as its buttons, so the driver can tell from one name
  // whether it was painted.
  return ui::AnyElement(marked(std::move(bar), "review-bar", *this));
}

// The number and the word come from the caller, while the tooltip's lines come from the marks on
// the open timeline. The two are separate inputs, and the tooltip may list fewer edits than the
// number says because of its limit of eight.
ui::AnyElement Editor::review_chip(const top_bar::Review& count, Cx& cx) {
  // A lasting empty value for the reference below to name when there is no project or no review.
  // Both sides of the choice are existing objects, so the marks are not copied.
  static const timeline::review::Marks no_marks;
  const OpenProject* open = state.open_project();
  const timeline::review::Marks& marks = open && open->timeline.review ? *open->timeline.review : no_marks;
  const ui::Hsla hover = ui::rgb(0x2A2340);
  ui::Div counted =
      ui::div()
          .id("review-count")
          .flex()
          .flex_row()
          .items_center()
          .gap(4)
          .cursor(ui::CursorStyle::pointing_hand)
          .text_size(12)
          .child(ui::div().font_weight(600).text_colour(ui::rgb(0xE5DCFF)).child(ui::text(std::to_string(count.count))))
          .child(ui::div().text_colour(ui::rgb(0xCBB9FD)).child(ui::text(std::string(count.word))));
  // Just the number and the word open the bar; the pill around them has no click handler, so a
  // press on the icon or in the gaps does nothing here.
  counted.on_click(
      on_editor<ui::ClickEvent>(cx.weak_entity(), [](Editor& ed, ui::Window&, Cx& c) { ed.review_open(c); }));
  // The pill itself gets no mark. The driver reaches the chip through review-count, review-prev
  // and review-next.
  ui::Div pill = ui::div()
                     .id("review-chip")
                     .flex()
                     .flex_row()
                     .flex_none()
                     .items_center()
                     .gap(6)
                     .h(30)
                     .padding_left(10)
                     .padding_right(4)
                     .rounded(15)
                     .bg(ui::rgb(0x1C1828))
                     .border(1)
                     .border_colour(ui::rgb(0x3B3158))
                     .child(controls::icon("icons/sparkle.svg", ui::rgb(0xCBB9FD)).size(14))
                     .child(controls::tip(marked(std::move(counted), "review-count", *this), waiting_list(marks)))
                     .child(review_icon(*this, "review-prev", "icons/chevron-left.svg", ui::rgb(0xCBB9FD),
                                        "Previous agent change", 22, 6, hover, previous, cx))
                     .child(review_icon(*this, "review-next", "icons/chevron-right.svg", ui::rgb(0xCBB9FD),
                                        "Next agent change", 22, 6, hover, next, cx));
  return ui::AnyElement(std::move(pill));
}

}  // namespace corvelin::app::editor
