/*
 * Builds the strips and popovers of the main view as elements made afresh from the editor's state,
 * and stacks them with the sheets over the room. A strip or popover answers nothing while its flag
 * or data is off, so the frame code appends whatever it gets. Click handlers hold a weak handle to
 * the editor and change its state, not the elements. The activity feed is drawn from a copy taken
 * under the log's lock, and its undo buttons carry a revision, so a click that comes after the log
 * has moved on finds its own step or none. Popovers take their place from the marks recorded for
 * their chips.
 */
#include "app/editor/overlays/overlays.h"
#include "app/editor/auto_zoom_host_of.h"
#include "app/editor/export_sheet_host_of.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <fmt/format.h>
#include <mutex>
#include <string>
#include <utility>

#include "app/agent/chat_text.h"
#include "app/background/background_view.h"
#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/named_mark.h"
#include "app/controls/popovers.h"
#include "app/editor/editor.h"
#include "app/editor/graphics_mode_host_of.h"
#include "app/editor/kit_sheet_over.h"
#include "app/editor/library_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/overlays/kit_update_view.h"
#include "app/editor/overlays/placement.h"
#include "app/editor/overlays/press_guard.h"
#include "app/editor/overlays/recovery_first_run.h"
#include "app/editor/overlays/render_queue_view.h"
#include "app/editor/overlays/sheets.h"
#include "app/editor/page_capture_host_of.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/widgets/widgets.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/widgets/deferred.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using Weak = ui::WeakEntity<Editor>;

// Also passed to chip_popover_left, so that the width the feed is placed by is the width it is
// drawn with; the same holds for the background list's below.
constexpr float kActivityWidth = 320;
constexpr float kBackgroundWidth = 300;

// Closes the popover on a press outside it, unless the press is on its chip, whose own click decides.
template <class Close>
ui::Div closed_outside_chip(ui::Div popover, const Weak& weak, std::string chip, Close close) {
  // The handler outlives this call, so it owns the chip's name and a copy of the close action, and
  // reaches the editor only through the weak handle.
  popover.on_mouse_down_outside([weak, chip = std::move(chip), close](const ui::MouseDownEvent& event, ui::Window&) {
    (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
      // Were the popover closed by a press on its chip, the click that follows would find the flag
      // off and open it again.
      if (placement::inside(*e.marks, chip, event.position)) return;
      close(e);
      cx.notify();
    });
  });
  return popover;
}

// Every standing step's row is this tall with the list's 2 px gap after it, so that only the rows in view (and a
// few either side) are built for a log of hundreds; the others are stood in for by spacers.
constexpr float kRowPitch = 50;
// Has to equal the gap set on the rows in activity_feed. A row is drawn 50 - 2 = 48 px tall; with
// another gap there the spacers would no longer match the rows they replace.
constexpr float kRowGap = 2;
// At 50 px a row, 420 px is 8.4 rows, which can touch 10 of them. With the two built above the
// first in view that makes 12, so 14 leaves a couple to spare.
constexpr std::size_t kRowsBuilt = 14;  // more than a 420 px popover shows

// Undoes the step of that revision and every newer one through the project's undo history; a refusal shows
// in the timeline's status line, and a step that left the log meanwhile does nothing.
void undo_back_to(Editor& e, std::int64_t revision, ui::Context<Editor>& cx) {
  // Looked up at the click, not captured when the row was built, since the project may have closed
  // in between.
  OpenProject* open = e.state.open_project();
  if (open == nullptr || !open->host) return;
  std::optional<std::vector<ActivityStep>> steps;
  std::int64_t at = 0;
  {
    // Held only to copy: the engine is never called under it.
    SharedActivity& shared = *open->host->activity();
    const std::lock_guard lock(shared.mutex);
    steps = steps_back_to(shared.log, revision);
    // Read under the same lock as the steps, so that undo_steps is told the very revision at which
    // this list held.
    at = shared.log.revision();
  }
  if (!steps) return;
  if (auto undone = open->host->undo_steps(*steps, at); !undone) {
    open->timeline.notice = timeline::Notice{fmt::format("Couldn't undo that: {}", undone.error()),
                                             cx.app().dispatcher().now() + timeline::Timeline::notice_time};
  }
  (void)e.follow_twin(cx);
  // Reached after a refusal too, so that the notice set above gets a frame to show in.
  cx.notify();
}

// One standing step: the author's dot, its name, its byline and age, and the button that undoes back to it
// ("Undo" on the newest, always shown; "Undo to here" on the others, shown while the pointer is over the row).
ui::AnyElement activity_row(const Editor& e, const ActivityStep& step, std::size_t position, Date now,
                            const Weak& weak) {
  // The same word redo_name gives, so a step without a label keeps its name when it moves between
  // the lists.
  const std::string name = step.label.empty() ? std::string("Edit") : step.label;
  const bool agent = agent_author(step.author);
  // min_w(0) lets the byline shrink below its text's width and be cut short, while the age beside
  // it keeps its full width.
  ui::Div line = ui::div()
                     .flex()
                     .flex_row()
                     .gap(6)
                     .text_size(10.5f)
                     .text_colour(ui::rgb(0x8A8A8A))
                     .child(ui::div().flex_1().min_w(0).child(ui::text(step.byline(now)).truncate()));
  // An empty age adds no child, so the flex gap is not spent beside nothing.
  if (const std::string words = editor::age(step.at, now); !words.empty()) {
    line.child(ui::div().flex_none().text_colour(ui::rgb(0x4D4D4D)).child(ui::text(words).no_wrap()));
  }
  // The ids name places in the list, 0 for the newest. After an undo the same id stands for
  // another step, so an id must not be used to find one.
  const std::string group = std::string("activity-row-") + std::to_string(position);
  const std::string undo_id = std::string("activity-undo-") + std::to_string(position);
  ui::Div undo =
      agent_view::agent_button(undo_id, position == 0 ? "Undo" : "Undo to here", false).flex_none().relative();
  undo.child(controls::named_mark(undo_id, e.marks));
  if (position != 0) {
    // Hidden by opacity and not left out: the button keeps its space, so the text does not shift
    // when the pointer comes over the row.
    undo.opacity(0).group_hover_style(group, ui::StyleRefinement().opacity(1));
  }
  // The revision is copied into the handler because the step belongs to the feed's local copy of
  // the log, which is gone by the time of a click.
  undo.on_click(
      on_editor<ui::ClickEvent>(weak, [revision = step.revision](Editor& ed, ui::Window&, ui::Context<Editor>& cx) {
        undo_back_to(ed, revision, cx);
      }));
  // The fixed height with hidden overflow keeps a long name or a missing age from changing the
  // row's size: append_step_rows counts each row, built or not, as kRowPitch.
  ui::Div row = ui::div()
                    .id(ui::ElementId(group))
                    .group(group)
                    .flex_none()
                    .h(kRowPitch - kRowGap)
                    .overflow_hidden()
                    .flex()
                    .flex_row()
                    .items_center()
                    .gap(10)
                    .padding_x(8)
                    .rounded(8)
                    .child(ui::div().flex_none().size(6).rounded(3).bg(ui::rgb(agent ? 0xA78BFA : 0x8A8A8A)))
                    .child(ui::div()
                               .flex()
                               .flex_col()
                               .flex_1()
                               .min_w(0)
                               .gap(2)
                               .child(ui::text(name).text_size(12).text_colour(ui::rgb(0xD4D4D4)).truncate())
                               .child(std::move(line)))
                    .child(std::move(undo));
  if (position == 0 && agent) row.bg(ui::rgb(0x1F1B2C));
  return ui::AnyElement(std::move(row));
}

// The standing steps newest first, built only around what the list's scroll shows.
void append_step_rows(const Editor& e, ui::Div& rows, const ActivityCopy& copy, const ui::ScrollHandle& scroll,
                      Date now, const Weak& weak) {
  const std::size_t count = copy.done.size();
  // The offset goes negative as the list scrolls down, hence the sign. A redo row above the steps
  // is counted as one more pitch; its height is not fixed, and the spare rows take up the
  // difference.
  const float scrolled = std::max(0.0f, -scroll.offset().y) - (copy.undone.empty() ? 0 : kRowPitch);
  // Scrolled by 30 px under a redo row gives 30 - 50 = -20. A negative float must not be converted
  // to an unsigned count, so it stands for row 0.
  const std::size_t in_view = scrolled > 0 ? static_cast<std::size_t>(scrolled / kRowPitch) : 0;
  // With 100 steps, no redo row and 1000 px scrolled, 20 rows are above the view, so rows 18 to 31
  // are built between spacers of 18 * 50 - 2 = 898 px and 68 * 50 - 2 = 3398 px. The bound by
  // count covers a list that has become shorter than its old scroll.
  const std::size_t first = std::min(count, in_view > 2 ? in_view - 2 : 0);
  const std::size_t last = std::min(count, first + kRowsBuilt);
  // A spacer stands for its rows less the one gap the list puts after it.
  if (first > 0) rows.child(ui::div().flex_none().h(static_cast<float>(first) * kRowPitch - kRowGap));
  // The copy is oldest first, so row i is element count - 1 - i: of 100 steps, row 0 is element
  // 99. With no steps first and last are both 0, and neither this loop nor a spacer adds a thing.
  for (std::size_t i = first; i < last; ++i) rows.child(activity_row(e, copy.done[count - 1 - i], i, now, weak));
  if (last < count) rows.child(ui::div().flex_none().h(static_cast<float>(count - last) * kRowPitch - kRowGap));
}

// The name comes from the copy being drawn, so the caller passes one whose undone list is not
// empty; for an empty one the row would still read "Edit".
ui::Div redo_row(Editor& e, const ActivityCopy& copy, const Weak& weak) {
  // The strike is a 1 px rule across the name's middle: the toolkit's text has no line-through.
  ui::Div name = ui::div()
                     .relative()
                     .flex()
                     .flex_row()
                     .child(ui::text(redo_name(copy)).text_size(12).text_colour(ui::rgb(0x8A8A8A)).truncate())
                     .child(ui::div().absolute().left(0).right(0).top(ui::percent(50)).h(1).bg(ui::rgb(0x8A8A8A)));
  ui::Div redo = button("activity-redo", "Redo", false).relative().flex_none();
  // Unlike an undo button, this one hands over no step: what is redone is settled by ed.redo at
  // the click, not by the name drawn here.
  redo.on_click(on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& cx) { ed.redo(cx); }));
  return ui::div()
      .flex()
      .flex_row()
      .items_center()
      .gap(10)
      .padding(8)
      .child(ui::div()
                 .flex_1()
                 .min_w(0)
                 .flex()
                 .flex_col()
                 .child(std::move(name))
                 .child(ui::text("Undone").text_size(10.5f).text_colour(ui::rgb(0x8A8A8A))))
      .child(marked(std::move(redo), "activity-redo", e));
}

// Returned as a Div and not as a finished element, so that background_list can still set its own
// font on it.
ui::Div feed_header(std::string title) {
  return ui::div()
      .padding_top(12)
      .padding_right(14)
      .padding_bottom(6)
      .padding_left(14)
      .text_size(10)
      .text_colour(ui::rgb(0x8A8A8A))
      .child(ui::text(std::move(title)));
}

}  // namespace

// The comparison is exact and heeds case, so "User" counts as an agent, while an empty author
// counts as the person.
bool agent_author(const std::string& author) { return !author.empty() && author != "user" && author != "system"; }

// Reads the log in place, so the caller holds the lock of a shared one, as undo_back_to does.
// Should several steps carry the same revision, the newest of them is the one found.
std::optional<std::vector<ActivityStep>> steps_back_to(const Activity& log, std::int64_t revision) {
  const std::deque<ActivityStep>& done = log.done();
  // The index is lowered in the condition, so the body sees size - 1 down to 0 and an empty log
  // never enters it.
  for (std::size_t i = done.size(); i-- > 0;) {
    if (done[i].revision == revision) {
      // For revisions 4, 5, 6 and a wanted 5, i is 1: the range runs from the newest and stops
      // short of the one older step, which gives 6, 5.
      return std::vector<ActivityStep>(done.rbegin(), done.rend() - static_cast<std::ptrdiff_t>(i));
    }
  }
  return std::nullopt;
}

// Both lists are taken under one hold of the lock. With two, an undo in between could leave a step
// in both copies or in neither.
ActivityCopy copy_activity(SharedActivity& shared) {
  ActivityCopy copy;
  {
    // Held only to copy: no element is built and nothing else is locked meanwhile.
    const std::lock_guard lock(shared.mutex);
    copy.done.assign(shared.log.done().begin(), shared.log.done().end());
    copy.undone = shared.log.undone();
  }
  return copy;
}

std::string redo_name(const ActivityCopy& copy) {
  // Emptiness is tested first, since back() on an empty vector is undefined.
  if (copy.undone.empty() || copy.undone.back().label.empty()) return "Edit";
  return copy.undone.back().label;
}

// Does not look at the room, so the note shows in whichever is open, whereas take_notices_strip
// waits for the editing room.
std::optional<ui::AnyElement> route_note_strip(Editor& e, ui::Context<Editor>& cx) {
  if (!e.route_note) return std::nullopt;
  const Weak weak = cx.weak_entity();
  ui::Div close =
      controls::icon_square("route-note-close", "icons/close.svg", controls::ControlKind::ghost, std::nullopt);
  close = controls::face(std::move(close), controls::ControlKind::ghost).relative();
  close.on_click(on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
    ed.route_note.reset();
    c.notify();
  }));
  ui::Div note =
      ui::div().relative().flex_1().text_size(12).text_colour(ui::rgb(0xD8C98A)).child(ui::text(*e.route_note));
  return ui::AnyElement(ui::div()
                            .flex()
                            .flex_row()
                            .items_center()
                            .gap(10)
                            .padding_y(7)
                            .padding_x(14)
                            .bg(ui::rgb(0x1C1A14))
                            .border_bottom(1)
                            .border_colour(ui::rgb(0x3A3420))
                            .child(marked(std::move(note), "route-note", e))
                            .child(controls::tip(marked(std::move(close), "route-note-close", e), "Close")));
}

std::optional<ui::AnyElement> take_notices_strip(Editor& e, ui::Context<Editor>& cx) {
  // A reference into the editor, read only while this frame is built; the Dismiss handler goes to
  // the editor afresh.
  const record::TakeNotices& notices = e.record.take_notices;
  // Another room only hides the notices. They stay in the record state and show once the editing
  // room is back.
  if (e.room != Room::editing || notices.notices.empty()) return std::nullopt;
  const Weak weak = cx.weak_entity();
  // The strip lies in the flow above the room, so its list stops at 96 px and scrolls; a long list
  // of notices would otherwise push the room down.
  ui::Div list = ui::div()
                     .id("take-notices")
                     .relative()
                     .flex_1()
                     .flex()
                     .flex_col()
                     .gap(3)
                     .max_h(96)
                     .overflow_y_scroll()
                     .child(ui::text(notices.heading.empty() ? std::string("THE LAST TAKE") : notices.heading)
                                .text_size(10)
                                .text_colour(ui::rgb(0x8A8A8A)));
  for (const record::Notice& notice : notices.notices) {
    // Warnings get the pale yellow; any other level, not just an error, gets the redder tone.
    list.child(ui::text(notice.line())
                   .text_size(12)
                   .text_colour(ui::rgb(notice.level == record::Level::warning ? 0xD8C98A : 0xD9A48F)));
  }
  ui::Div dismiss = button("take-notices-dismiss", "Dismiss", false).relative().flex_none();
  dismiss.on_click(on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
    // The heading is left as it was: an empty list is enough to hide the strip.
    ed.record.take_notices.notices.clear();
    c.notify();
  }));
  return ui::AnyElement(ui::div()
                            .flex()
                            .flex_row()
                            .items_start()
                            .gap(10)
                            .padding_y(8)
                            .padding_x(14)
                            .bg(ui::rgb(0x26220F))
                            .border_bottom(1)
                            .border_colour(ui::rgb(0x46401C))
                            .child(marked(std::move(list), "take-notices", e))
                            .child(marked(std::move(dismiss), "take-notices-dismiss", e)));
}

std::optional<ui::AnyElement> activity_feed(Editor& e, ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  // The flag alone is not enough, as the log belongs to the project's host. Without a project or a
  // host the feed stays away and the flag is left alone.
  if (!e.activity_open || !open || !open->host) return std::nullopt;
  // One copy serves the whole frame, so the redo row, the text for an empty log and the step rows
  // agree even while more steps are being recorded.
  const ActivityCopy copy = copy_activity(*open->host->activity());
  // Taken once, so that every age in the frame is counted from the same moment.
  const Date now = Date::now();
  const Weak weak = cx.weak_entity();
  // The tracked handle is the one append_step_rows reads below to choose its rows. It lives in the
  // editor, so the scroll outlasts these elements, which are rebuilt.
  ui::Div rows = ui::div()
                     .id("activity-rows")
                     // From its content's height, shrinking under the popover's cap: a zero basis would
                     // give a popover of no set height no room for the rows.
                     .flex_grow()
                     .flex_shrink()
                     .min_h(0)
                     .flex()
                     .flex_col()
                     .gap(2)
                     .padding_top(0)
                     .padding_right(6)
                     .padding_bottom(10)
                     .padding_left(6)
                     .overflow_y_scroll()
                     .track_scroll(e.activity_scroll);
  // Has to come before the steps: append_step_rows takes one pitch off the scroll for it.
  if (!copy.undone.empty()) rows.child(redo_row(e, copy, weak));
  // Both lists are tested: with every step undone the redo row still stands, and the log is not
  // called empty.
  if (copy.done.empty() && copy.undone.empty()) {
    rows.child(ui::div()
                   .padding(8)
                   .text_size(11)
                   .text_colour(ui::rgb(0x8A8A8A))
                   .child(ui::text("No edits yet. Yours and your agents' edits show here as they land.")));
  }
  append_step_rows(e, rows, copy, e.activity_scroll, now, weak);
  // The left edge comes from the chip's mark, so the chip has to have been laid out once before
  // the place is right.
  ui::Div popover = ui::div()
                        .id("activity-feed")
                        .absolute()
                        .left(placement::chip_popover_left(*e.marks, "activity-chip", kActivityWidth))
                        .top(placement::kChipPopoverTop)
                        .w(kActivityWidth)
                        .max_h(420)
                        .flex()
                        .flex_col()
                        .child(feed_header("ACTIVITY"))
                        .child(std::move(rows));
  popover = controls::popover_surface(stops_presses(std::move(popover)));
  // The name must be the one the chip is marked with, or a press on the chip would count as
  // outside.
  popover =
      closed_outside_chip(std::move(popover), weak, "activity-chip", [](Editor& ed) { ed.activity_open = false; });
  return ui::AnyElement(ui::deferred(ui::AnyElement(marked(std::move(popover), "activity-feed", e))).with_priority(1));
}

std::optional<ui::AnyElement> background_list(Editor& e, ui::Context<Editor>& cx) {
  // These rows are the editor's own state, so unlike the activity log they are read without a lock
  // or a copy.
  const auto& work = e.background_work.rows;
  // Once the work runs out the list hides, but the flag is not cleared here.
  if (!e.background.popover_open || work.empty()) return std::nullopt;
  const Weak weak = cx.weak_entity();
  ui::Div rows = ui::div()
                     .id("background-rows")
                     // From its content's height, shrinking under the popover's cap: a zero basis would
                     // give a popover of no set height no room for the rows.
                     .flex_grow()
                     .flex_shrink()
                     .min_h(0)
                     .flex()
                     .flex_col()
                     .padding_top(0)
                     .padding_right(6)
                     .padding_bottom(10)
                     .padding_left(6)
                     .overflow_y_scroll();
  // Every row is built, in view or not, so unlike the feed's rows these need no fixed height.
  for (std::size_t i = 0; i < work.size(); ++i) rows.child(background::row_view(work[i], i));
  ui::Div popover = ui::div()
                        .id("background-list")
                        .absolute()
                        .left(placement::chip_popover_left(*e.marks, "background-chip", kBackgroundWidth))
                        .top(placement::kChipPopoverTop)
                        .w(kBackgroundWidth)
                        .max_h(360)
                        .flex()
                        .flex_col()
                        .child(feed_header("IN THE BACKGROUND").font_family("Sometype Mono"))
                        .child(std::move(rows));
  popover = controls::popover_surface(stops_presses(std::move(popover)));
  popover = closed_outside_chip(std::move(popover), weak, "background-chip",
                                [](Editor& ed) { ed.background.popover_open = false; });
  return ui::AnyElement(
      ui::deferred(ui::AnyElement(marked(std::move(popover), "background-list", e))).with_priority(1));
}

void append_strips(ui::Div& root, Editor& e, ui::Context<Editor>& cx) {
  if (auto strip = route_note_strip(e, cx)) root.child(std::move(*strip));
  if (auto strip = take_notices_strip(e, cx)) root.child(std::move(*strip));
}

// Each builder decides for itself whether it shows, so most calls need no condition. Their order
// is what counts: a new layer goes after those it should cover.
void main_view_layers(ui::Div& root, Editor& e, ui::Window& window, ui::Context<Editor>& cx) {
  const auto add = [&root](std::optional<ui::AnyElement> layer) {
    if (layer) root.child(std::move(*layer));
  };
  add(activity_feed(e, cx));
  add(background_list(e, cx));
  {
    // Each host is a local of its own block, made from this frame's editor and context, so an
    // element that outlives the block must not refer to it.
    AutoZoomHostOf host(e, cx);
    add(e.auto_zoom.popover(window.size().width, window.size().height, host));
  }
  add(kit_update_popover(e, window, cx));
  add(render_queue(e, cx));
  add(render_card(e, cx));
  {
    ExportSheetHostOf host(e, cx);
    // The view gives a bare card or none; sheet_over makes it a layer. Each card wrapped here gets
    // an element id that no other sheet in this function uses.
    if (std::optional<ui::Div> card = e.export_sheet.render(window, host))
      add(sheet_over(e, std::move(*card), ui::ElementId("export-sheet-rise"), cx));
  }
  add(recovery_sheet(e, cx));
  add(first_run_sheet(e, cx));
  add(e.walk_sheet(cx));
  add(manage_sheet(e, window, cx));
  {
    LibraryHostOf host(e, cx);
    // Passes a missing card on as a missing layer, which add then skips. The last argument is
    // sheet_over's top: 48 for the new project sheet, 0 for the two template sheets.
    const auto over = [&](std::optional<ui::Div> card, const char* rise, float top) -> std::optional<ui::AnyElement> {
      if (!card) return std::nullopt;
      return sheet_over(e, std::move(*card), ui::ElementId(rise), cx, top);
    };
    add(over(e.library_view.new_project_sheet(host), "new-project-rise", 48));
    add(over(e.library_view.save_template_sheet(host), "tplsave-rise", 0));
    add(over(e.library_view.rename_template_sheet(host), "tplrename-rise", 0));
  }
  add(clip_menu(e, cx));
  {
    PageCaptureHostOf host(e, cx);
    if (std::optional<ui::Div> card = e.page_capture.consent_card(host))
      add(sheet_over(e, std::move(*card), ui::ElementId("page-consent-rise"), cx));
    if (std::optional<ui::Div> card = e.page_capture.fields_sheet(host))
      add(sheet_over(e, std::move(*card), ui::ElementId("page-rise"), cx));
  }
  add(e.transcript_word_field(window, cx));
  {
    GraphicsModeHostOf host(e, cx);
    add(e.graphics_mode.overlay(window, host));
  }
  add(e.settings_dialog(window, cx));
  add(kit_sheet_over(e, window, cx));
}

}  // namespace corvelin::app::editor
