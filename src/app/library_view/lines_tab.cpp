// The Script tab's Lines body: the Script chapter by chapter, each line with a chip per take, the playing
// take's in orange. The model is rebuilt in the background from a snapshot whenever the project or its words
// changed since the last build began; the tab draws the last finished one meanwhile.

#include "app/library_view/lines_tab.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "api/seams/stand_ins.h"
#include "api/service/engine_service.h"
#include "app/controls/named_mark.h"
#include "app/controls/view_tasks.h"
#include "app/library_tabs/lines/lines.h"
#include "app/library_view/items.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "app/library_view/panel.h"
#include "app/open_project/open_project.h"
#include "core/commands/edit_batch.h"
#include "core/model/project.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::library_view {

using library_tabs::lines::Line;
using library_tabs::lines::Lines;
using library_tabs::lines::Reading;

// Draws the Script as chapters of rows and keeps the model behind them current. Each frame,
// lines_body calls refresh_lines, which may start a background build, then draws whichever
// finished model the open project holds: this bar first, then one line_row per line with its
// chips. Clicks don't use the model's pointers later; they carry ids or a time and look the
// project up again through the host. The two coloured parts are percentages of the full width, so
// shares of 0.4 and 0.3 fill 40% and 30% and leave the dark track showing for the rest.
ui::Div coverage(const Lines& lines) {
  const Coverage shares = coverage_of(lines);
  return ui::div()
      .id("lines-coverage")
      .flex()
      .flex_row()
      .flex_none()
      .w_full()
      .h(4)
      .rounded(2)
      .overflow_hidden()
      .bg(ui::rgb(0x222222))
      .margin_bottom(6)
      .child(
          ui::div().h_full().flex_none().w(ui::percent(static_cast<float>(shares.covered * 100))).bg(ui::rgb(0xEDEDED)))
      .child(ui::div()
                 .h_full()
                 .flex_none()
                 .w(ui::percent(static_cast<float>(shares.waiting * 100)))
                 .bg(ui::rgb(0x8A8A8A)));
}

namespace {

using editor::OpenProject;

ui::Div note(std::string_view text, float size) {
  return ui::div().text_size(size).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(std::string(text)));
}

// Builds one take's chip for one line. The take id decides the state and the swap, while the take
// number is only for the label and the mark: line "ch1.l1" and take 5 give "chip-ch1.l1-5" and the
// text "T5".
ui::Div chip(LibraryHost& host, const LibraryReach& reach, const Line& line, const std::string& take_id,
             std::int64_t number) {
  const ChipFor found = chip_for(line, take_id);
  const std::string id = mark("chip", fmt::format("{}-{}", line.id, number));
  const bool plays = found.state == Chip::playing;
  const std::uint32_t text = plays ? 0xF0562A : found.state == Chip::has_it ? 0xA1A1A1 : 0x4D4D4D;
  ui::Div element = ui::div()
                        .id(id)
                        .relative()
                        .flex_none()
                        .text_size(9.5f)
                        .padding_top(1)
                        .padding_bottom(1)
                        .padding_left(5)
                        .padding_right(5)
                        .rounded(4)
                        .border(1)
                        .border_colour(ui::rgb(plays ? 0xE34611 : 0x222222))
                        .text_colour(ui::rgb(text))
                        .child(ui::text(fmt::format("T{}", number)));
  // Only the look differs for a missing take; the click handler below is attached in every state.
  if (found.state != Chip::missing) element.cursor(ui::CursorStyle::pointing_hand);
  // A missing chip still asks: the swap answers that the take doesn't have the line.
  element.on_click(
      [reach, line_id = line.id, take_id, reading = found.reading](const ui::ClickEvent&, ui::Window& window) {
        // The chip sits inside the row, whose own click seeks the playhead, so the event has to
        // end here or a swap would also jump.
        window.stop_propagation();
        (void)reach.update([&](LibraryView& v, LibraryHost& h) {
          // The reading number is signed in the model and unsigned in the call. Raising it to at
          // least 1 first keeps a zero or negative number from wrapping: -1 would otherwise become
          // 2^64 - 1.
          v.swap_take(line_id, take_id, static_cast<std::uint64_t>(std::max<std::int64_t>(reading, 1)), h);
        });
      });
  element.child(controls::named_mark(id, host.marks()));
  return element;
}

}  // namespace

// Starts a build when the project's revision or transcript generation differs from the key of the
// last one started, and runs at most one per project at a time. It is cheap to call on every
// frame, since an unchanged key returns at once.
void LibraryView::refresh_lines(LibraryHost& host) {
  OpenProject* open = host.open_project();
  if (!open || !open->snapshot || open->lines_busy) return;
  const std::pair<std::int64_t, std::uint64_t> key{open->timeline.revision, open->transcript.generation};
  if (open->lines_key == key) return;
  open->lines_busy = true;
  // The key is stored when the build starts, not when it ends. If a build starts at revision 7 and
  // an edit makes it 8, calls return early while busy; once the build lands, 8 no longer matches 7
  // and the next frame starts another.
  open->lines_key = key;
  std::shared_ptr<EngineService> service = open->host ? open->host->service() : nullptr;
  // Without the engine's analysis the stored readings still show; only fresh transcripts are missing.
  std::shared_ptr<seams::AnalysisSource> analysis = service ? service->analysis() : nullptr;
  if (!analysis) analysis = std::make_shared<seams::EmptyAnalysisSource>();
  // The work gets its own shared pointers to the snapshot and the analysis source, so both stay
  // alive for the whole build whatever happens to the open project meanwhile.
  controls::start_in_background(
      host,
      [project = open->snapshot, analysis = std::move(analysis), opening = open->opening] {
        return std::make_shared<const Lines>(library_tabs::lines::build(*project, *analysis, opening));
      },
      [opening = open->opening](LibraryView&, std::shared_ptr<const Lines> built, LibraryHost& h) {
        // The project is looked up anew because it may have closed or been replaced. The opening
        // number tells two openings apart, and a stale result leaves the newer project's model and
        // busy flag untouched.
        OpenProject* now_open = h.open_project();
        if (!now_open || now_open->opening != opening) return;  // built for a project that has gone
        now_open->lines = std::move(built);
        now_open->lines_busy = false;
        // Besides showing the new model, the redraw runs refresh_lines again, which is how a
        // change made during the build gets picked up.
        h.notify();
      });
}

// Lays out one line: its text on top, and below it the take chips or "not recorded", with Cut at
// the end when a reading plays.
ui::AnyElement LibraryView::line_row(const Line& line, const Lines& lines, LibraryHost& host) {
  const LibraryReach reach = host.reach();
  const OpenProject* open = host.open_project();
  const bool on_timeline = playing(line) != nullptr;
  const bool current = open && is_current(line, open->timeline.playhead);
  const std::string id = mark("line", line.id);
  // The hover group ties the row to its Cut button, so the id must be unique to the line or
  // hovering one row would reveal another's button.
  const std::string group = fmt::format("line-{}", line.id);
  ui::Div row = ui::div()
                    .id(id)
                    .group(group)
                    .relative()
                    .flex()
                    .flex_col()
                    .gap(4)
                    .padding_top(6)
                    .padding_bottom(6)
                    .padding_left(8)
                    .padding_right(8)
                    .rounded(8)
                    .cursor(ui::CursorStyle::pointing_hand)
                    .hover_style(ui::StyleRefinement().bg(ui::rgb(0x1F1F1F)));
  if (current) row.bg(ui::rgb(0x1F1F1F));

  ui::Div text = ui::div().relative().text_size(12).text_colour(ui::rgb(on_timeline ? 0xEDEDED : 0x8A8A8A));
  text.child(ui::text(line.text));
  // Struck through with a 1 px rule across the middle: the toolkit's text has no line-through.
  // The text keeps to its own width then, so the rule ends where the words do.
  if (!on_timeline) {
    text.self_start();
    text.child(ui::div().absolute().left(0).right(0).top(ui::percent(50)).h(1).bg(ui::rgb(0x8A8A8A)));
  }
  row.child(std::move(text));

  ui::Div under = ui::div().flex().flex_row().items_center().justify_between().w_full();
  if (line.readings.empty()) {
    under.child(note("not recorded", 10));
  } else {
    ui::Div chips = ui::div().flex().flex_row().flex_wrap().gap(3);
    // The loop runs over the model's takes, not the line's readings, so chips keep the same order
    // in every row and takes without the line get one too.
    for (const auto& [take_id, number] : lines.takes) chips.child(chip(host, reach, line, take_id, number));
    under.child(std::move(chips));
  }
  if (on_timeline) {
    const std::string cut_id = mark("cut", line.id);
    ui::Div cut = small_button(cut_id, "Cut", false).relative();
    cut.on_click([reach, line_id = line.id](const ui::ClickEvent&, ui::Window& window) {
      window.stop_propagation();
      (void)reach.update([&](LibraryView&, LibraryHost& h) {
        OpenProject* now_open = h.open_project();
        if (!now_open) return;
        // The cut is worked out from the model and the timeline revision at the time of the click,
        // not from those the row was drawn with.
        Result<EditBatch, std::string> batch =
            library_tabs::lines::cut(*now_open->lines, line_id, now_open->timeline.revision);
        if (batch) {
          h.apply_edit(*std::move(batch));
          return;
        }
        // A refused cut changes nothing on the timeline; its reason is shown as a timed notice
        // instead.
        now_open->timeline.say(std::move(batch).error(), h.app().dispatcher().now());
        h.notify();
      });
    });
    cut.child(controls::named_mark(cut_id, host.marks()));
    // The button is transparent rather than absent until the row is hovered, so it keeps its place
    // and its mark is recorded either way.
    under.child(std::move(cut).opacity(0).group_hover_style(group, ui::StyleRefinement().opacity(1)));
  }
  row.child(std::move(under));

  // The jump time is fixed when the row is drawn. It is empty for a line that doesn't play, and
  // the click then does nothing.
  row.on_click(reach.on<ui::ClickEvent>([at = jump_time(line)](LibraryView&, ui::Window&, LibraryHost& h) {
    OpenProject* now_open = h.open_project();
    if (!at || !now_open || !now_open->player) return;
    now_open->player->transport().seek(*at);
    h.notify();
  }));
  row.child(controls::named_mark(id, host.marks()));
  return ui::AnyElement(std::move(row));
}

// Builds the tab's body. Without an open project it returns a bare column; otherwise it refreshes
// first, so the very first frame already finds the build running and can say so.
ui::AnyElement LibraryView::lines_body(LibraryHost& host) {
  ui::Div column = ui::div().id("library-lines").relative().flex().flex_col().size_full();
  if (!host.open_project()) return ui::AnyElement(std::move(column));
  refresh_lines(host);
  const OpenProject* open = host.open_project();
  column.overflow_y_scroll().track_scroll(library.body_scroll).padding(10);
  column.child(controls::named_mark("library-lines", host.marks()));
  // The model is held for the frame: a build that lands meanwhile replaces the pointer, not this value.
  const std::shared_ptr<const Lines> lines = open ? open->lines : nullptr;
  // No model yet and a model without chapters share this branch; the busy flag picks between the
  // two messages. A rebuild over a model that has chapters doesn't come here, so the old rows stay
  // visible.
  if (!lines || lines->chapters.empty()) {
    const bool busy = open && open->lines_busy;
    column.child(note(
        busy ? "Reading the Script\u2026" : "No take reads a Script in this project. Its words are on the Words tab.",
        11.5f));
    return ui::AnyElement(std::move(column));
  }
  column.child(coverage(*lines));
  for (const library_tabs::lines::Chapter& chapter : lines->chapters) {
    column.child(group_title(chapter.title));
    for (const Line& line : chapter.lines) column.child(line_row(line, *lines, host));
  }
  column.child(
      note("Orange is the take that plays. Dim means that take doesn't have the line. Click a chip to swap.", 11)
          .padding_top(6));
  return ui::AnyElement(std::move(column));
}

}  // namespace corvelin::app::library_view
