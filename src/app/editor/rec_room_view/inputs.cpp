// The Recording room's inputs column: screens, camera, microphone and this sitting's takes.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/rec_room_view/pictures.h"
#include "app/editor/rec_room_view/widgets.h"
#include "app/editor/widgets/named_mark.h"
#include "app/editor/widgets/widgets.h"
#include "app/record/inputs_column.h"
#include "app/record/knob_menus.h"
#include "app/shell/fonts.h"
#include "ui/elements/text_element.h"
#include "ui/image/image_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

namespace session = ::corvelin::record::session;
using record::Knob;

// The room lets sources be changed and takes be opened only in this phase. The source lists, the
// device pickers and the take rows all ask here, so they lock and unlock together.
bool idle(const Editor& e) { return e.record.phase == record::Phase::idle; }

// Builds the menu afresh from the editor's state on each call, so nothing here can go stale
// between redraws. The windows flag says whether the list of windows is unfolded.
std::vector<record::MenuItem> items_of(const Editor& e, Knob knob, bool windows) {
  // Whether a screen is on is read from the resolved choice, after the picks are matched with the
  // devices present, while the menu itself gets the choice as the user made it.
  const bool screen_on = session::chosen(e.record.choice.resolve_noting(e.room_devices.lists).choice.screen);
  return record::source_menu(knob, e.record.choice, e.room_devices.rows, windows, screen_on).items;
}

// Draws a picture with the label and detail below, both cut to one line. The caller adds the click
// handler; here an entry that can't be clicked is just faded.
ui::Div tile_of(const record::SourceEntry& entry) {
  const ui::Hsla title = ui::rgb(entry.ticked ? 0xEDEDED : 0xD4D4D4);
  ui::Div tile = controls::tile(ui::ElementId(entry.id), entry.ticked, std::nullopt)
                     .relative()
                     .w(ui::percent(31))
                     .padding(5)
                     .gap(4)
                     .child(rec_room_view::screen_tile_picture(static_cast<std::uint8_t>(entry.picture)))
                     .child(ui::div().padding_x(2).min_w(0).text_size(11.5f).text_colour(title).child(
                         ui::text(entry.label).no_wrap().truncate()))
                     .child(ui::div()
                                .padding_x(2)
                                .min_w(0)
                                .text_size(10)
                                .text_colour(ui::rgb(0x8A8A8A))
                                .child(ui::text(entry.detail).no_wrap().truncate()));
  if (!entry.clickable) tile.opacity(0.45f);
  return tile;
}

// One source's tiles and rows, virtual and app devices last under their header.
ui::Div source_list(Editor& e, Knob knob, bool windows, ui::Context<Editor>& cx) {
  ui::Div column = ui::div().flex().flex_col().gap(2);
  // Holds the run of tiles being collected. It is empty whenever the last entry handled wasn't a
  // tile.
  std::optional<ui::Div> grid;
  // Closes the current run by moving its grid into the column. Calling it with no run open does
  // nothing, so callers needn't check first.
  const auto flush = [&] {
    if (grid) column.child(std::move(*grid));
    // Moving from the optional's value leaves the optional engaged, so without the reset the next
    // flush would add a moved-from grid and later tiles would land in it.
    grid.reset();
  };
  // Entries are placed in the order they come. Two tiles, a toggle and another tile give a grid of
  // two, the toggle's row, then a new grid of one.
  for (const record::SourceEntry& entry : record::source_entries(items_of(e, knob, windows), idle(e), windows)) {
    if (entry.kind == record::EntryKind::header) {
      // The tiles gathered so far have to go in before the header, or they would end up below it.
      flush();
      column.child(ui::div()
                       .padding_top(8)
                       .padding_right(6)
                       .padding_bottom(2)
                       .padding_left(6)
                       .font_family(std::string(fonts::kMonospaceFamily))
                       .text_size(9.5f)
                       .text_colour(ui::rgb(0x8A8A8A))
                       .child(ui::text(entry.label)));
      continue;
    }
    // Tiles, toggles and ordinary rows differ in looks alone. The mark and the click handler are
    // added afterwards in one place, so a new kind of entry gets both as well.
    ui::Div element =
        entry.kind == record::EntryKind::tile ? tile_of(entry)
        : entry.kind == record::EntryKind::toggle
            ? rec_room_view::menu_switch(entry.id, entry.label, entry.detail, entry.ticked, entry.clickable)
                  .padding_y(4)
                  .padding_x(6)
            : rec_room_view::panel_row(entry.id, entry.label, entry.detail, entry.ticked, entry.clickable);
    element.relative().child(named_mark(entry.id, e.marks));
    // An entry without a handler is still drawn but takes no clicks.
    if (entry.handler) {
      // The windows entry is a fold, not a source. It is told apart by the type its pick holds,
      // and the answer is captured as a flag for the click.
      const bool windows_row = std::holds_alternative<record::pick::Windows>(entry.pick);
      // The pick is copied into the handler because the entries are made for this loop and don't
      // outlive it.
      element.on_click(on_editor<ui::ClickEvent>(
          cx.weak_entity(), [windows_row, pick = entry.pick](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
            if (windows_row) {
              // Just flips the fold; no pick is made and the recording choice is untouched.
              // screen_section reads the flag in the next build and passes it back in as windows.
              ed.rec_room.inputs_windows_open = !ed.rec_room.inputs_windows_open;
            } else {
              // A real pick goes through the editor's rec_pick, and any menu the room has open is
              // closed after it. The notify below then covers both branches.
              ed.rec_pick(pick, c);
              ed.rec_room.menu.reset();
            }
            c.notify();
          }));
    }
    if (entry.kind == record::EntryKind::tile) {
      // The grid is made on the first tile of a run, so a list without tiles never gets an empty
      // one with its bottom margin.
      if (!grid) grid = ui::div().w_full().flex().flex_row().flex_wrap().gap_x(6).gap_y(6).margin_bottom(4);
      grid->child(std::move(element));
    } else {
      // A full-width row ends the run of tiles, and flushing first keeps that row beneath them.
      flush();
      column.child(std::move(element));
    }
  }
  // A list that ends in tiles has no later entry to close the run, so without this last flush they
  // would be lost.
  flush();
  return column;
}

// A folding picker for the camera or the microphone: a head with the current source and, when
// open, the source list below it. Which picker is open is kept on the room state as the knob's
// number, so at most one of the two is open and opening one folds the other.
ui::Div device_picker(Editor& e, Knob knob, ui::Context<Editor>& cx) {
  const std::uint8_t kind = static_cast<std::uint8_t>(knob);
  // An empty optional equals no number, so when nothing is open both pickers compare as closed.
  const bool open = e.rec_room.inputs_open == kind;
  // The head is taken from the same menu items as the list, which keeps its label and detail in
  // step with the entries below.
  const record::PickerHead head = record::picker_head(items_of(e, knob, false));
  const std::string id = fmt::format("in-rec-pick-{}", knob == Knob::camera ? "camera" : "mic");
  ui::Div top = controls::live(controls::ControlKind::sunken, controls::ControlState::rest)
                    .paint(ui::div())
                    .id(id)
                    .relative()
                    .h(34)
                    .flex()
                    .flex_row()
                    .items_center()
                    .padding_x(10)
                    .gap(8)
                    .rounded(9)
                    .border(1)
                    .text_size(12.5f)
                    .child(ui::div()
                               .flex_grow()
                               .flex_shrink()
                               .flex_basis(0)
                               .min_w(0)
                               .text_colour(ui::rgb(0xEDEDED))
                               .child(ui::text(head.label).no_wrap().truncate()));
  if (!head.detail.empty()) {
    top.child(ui::div()
                  .flex_none()
                  .max_w(110)
                  .min_w(0)
                  .text_size(10.5f)
                  .text_colour(ui::rgb(0x8A8A8A))
                  .child(ui::text(head.detail).no_wrap().truncate()));
  }
  top.child(controls::icon(open ? "icons/chevron-up.svg" : "icons/chevron-down.svg", ui::rgb(0xA1A1A1)).size(13));
  top.child(named_mark(id, e.marks));
  // Outside the idle phase the head loses its handler and fades. The open state isn't touched, so
  // a picker left open when a take starts stays open, with its entries built for the locked state.
  if (idle(e)) {
    top.cursor(ui::CursorStyle::pointing_hand);
    top.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [kind](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
      // The state is read again at the time of the click, not captured when the picker was built.
      // Clicking the open picker folds it; clicking the other one replaces the number.
      if (ed.rec_room.inputs_open == kind) {
        ed.rec_room.inputs_open.reset();
      } else {
        ed.rec_room.inputs_open = kind;
      }
      c.notify();
    }));
  } else {
    top.opacity(0.45f);
  }
  ui::Div picker = ui::div().flex().flex_col().gap(4).child(std::move(top));
  if (open) picker.child(source_list(e, knob, false, cx));
  return picker;
}

// The screens are always unfolded, unlike the camera and microphone pickers. The section's heading
// carries a button that has the editor list the devices again.
ui::Div screen_section(Editor& e, ui::Context<Editor>& cx) {
  ui::Div refresh = controls::icon_square(ui::ElementId("in-rec-refresh"), "icons/refresh.svg",
                                          controls::ControlKind::ghost, std::nullopt);
  refresh = controls::face(std::move(refresh), controls::ControlKind::ghost).relative();
  refresh.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
    // Asks for the list before the notify, so the redraw can already show whatever record_list has
    // changed by the time it returns.
    ed.record_list(c);
    c.notify();
  }));
  refresh = controls::tip(std::move(refresh), "Look again").child(named_mark("in-rec-refresh", e.marks));
  return rec_room_view::rec_section("Screen", ui::AnyElement(std::move(refresh)))
      .child(source_list(e, Knob::screen, e.rec_room.inputs_windows_open, cx));
}

// From top to bottom: a Live badge in the heading while a preview is shown, the latest picture,
// the picker and the format line. All but the picker depend on live state and are left out when
// that is missing.
ui::Div camera_section(Editor& e, ui::Context<Editor>& cx) {
  const Shown& shown = e.live_state.shown;
  std::optional<ui::AnyElement> live;
  if (shown.camera_preview) {
    live = ui::AnyElement(ui::div()
                              .flex()
                              .flex_row()
                              .items_center()
                              .gap(6)
                              .text_size(11)
                              .text_colour(ui::rgb(0x2FD17A))
                              .child(ui::div().w(6).h(6).rounded(9999).bg(ui::rgb(0x2FD17A)))
                              .child(ui::text("Live")));
  }
  ui::Div section = rec_room_view::rec_section("Camera", std::move(live));
  // Both the picture and the image inside it have to be there. Testing them in this order avoids
  // looking into an empty picture.
  if (const auto& picture = e.live_state.camera_picture; picture && picture->image) {
    section.child(ui::div()
                      .w_full()
                      .h(150)
                      .rounded(10)
                      .overflow_hidden()
                      .bg(ui::rgb(0x070707))
                      .child(ui::img(picture->image).object_fit(ui::ObjectFit::cover).size_full()));
  }
  section.child(device_picker(e, Knob::camera, cx));
  std::optional<record::CameraFormat> format;
  if (shown.facts && shown.facts->camera) {
    const auto& c = *shown.facts->camera;
    // The rate is handed on as a fraction, so one of 30000/1001 reaches format_fact exactly and
    // not as a rounded 29.97.
    format = record::CameraFormat{c.size.width, c.size.height, c.rate.numerator, c.rate.denominator};
  }
  // The room's control level goes in along with the format, which may still be empty. format_fact
  // decides whether there is anything to say, and no text means no line.
  if (const std::optional<std::string> fact_text = record::format_fact(e.rec_room.level, format)) {
    section.child(fact("Format", *fact_text));
  }
  return section;
}

// Puts the microphone's picker, its meter and the monitor rows under one heading, with a warning
// badge when the meter hears nothing usable. The meter appears only while a microphone is being
// metered.
ui::Div mic_section(Editor& e, ui::Context<Editor>& cx) {
  const auto& metered = e.live_state.shown.mic;
  const auto& reading = e.live_state.meter_reading;
  std::optional<ui::AnyElement> badge;
  // The warning needs an actual reading whose signal is something other than Sound. A microphone
  // that has given no reading yet isn't marked, so the badge doesn't flash up while the meter
  // starts.
  if (metered && reading && !std::holds_alternative<::corvelin::record::sound::mic_signal::Sound>(reading->signal)) {
    badge = ui::AnyElement(ui::div()
                               .id("in-rec-nosound")
                               .h(22)
                               .padding_x(8)
                               .flex()
                               .flex_row()
                               .items_center()
                               .gap(5)
                               .rounded(6)
                               .bg(ui::rgba(0xD9C1421F))
                               .text_size(11)
                               .text_colour(ui::rgb(0xD9C142))
                               .child(controls::icon("icons/warning.svg", ui::rgb(0xD9C142)).size(12))
                               .child(ui::text("No sound")));
  }
  ui::Div section = rec_room_view::rec_section("Microphone", std::move(badge)).child(device_picker(e, Knob::mic, cx));
  if (metered) {
    section.child(ui::div()
                      .id("in-rec-meter")
                      .relative()
                      .child(e.rec_meter_line(metered->first, cx))
                      .child(named_mark("rec-meter", e.marks)));
  }
  // The rows are built for this call, so each can be moved straight into the section.
  for (ui::AnyElement& row : e.monitor_rows("in-", cx)) section.child(std::move(row));
  return section;
}

// A take of this sitting: the project it went into shows in the Edit room, opened first when it isn't open.
void open_take(Editor& e, const std::filesystem::path& package, ui::Context<Editor>& cx) {
  const OpenProject* open = e.state.open_project();
  // Worked out before the room changes, so the pointer to the open project isn't used after
  // set_room. The host may be missing, and such a project counts as not open. The paths are
  // compared as written, without asking the disk.
  const bool already = open && open->host && open->host->package() == package;
  e.set_room(Room::editing, cx);
  // Skipped when the package is already the open one, in which case changing the room is enough to
  // show the take.
  if (!already) e.open_package(package, cx);
}

// Lists the takes recorded in this sitting, with their count in the heading. Each row shows a
// camera icon in place of a picture, then the title and a detail line cut to fit.
ui::Div sitting_section(Editor& e, ui::Context<Editor>& cx) {
  const std::vector<record::SittingTake>& takes = e.record.sitting;
  ui::Div section = rec_room_view::rec_section("This sitting",
                                               ui::AnyElement(ui::div()
                                                                  .font_family(std::string(fonts::kMonospaceFamily))
                                                                  .text_size(10.5f)
                                                                  .text_colour(ui::rgb(0x8A8A8A))
                                                                  .child(ui::text(record::takes_count(takes.size())))));
  // With no takes a hint stands where the rows would be and the function ends here, so the heading
  // with its count is still shown.
  if (takes.empty()) {
    return section.child(
        ui::div().text_size(11.5f).text_colour(ui::rgb(0x8A8A8A)).child(ui::text("The takes you record land here.")));
  }
  // The rows are made for display and point back to their take by index, so they may come in
  // another order than the takes themselves.
  for (const record::TakeRow& take : record::take_rows(takes)) {
    ui::Div row = ui::div()
                      .id(take.id)
                      .relative()
                      .flex()
                      .flex_row()
                      .items_center()
                      .gap(10)
                      .padding(6)
                      .rounded(9)
                      .child(ui::div()
                                 .flex_none()
                                 .w(58)
                                 .h(33)
                                 .rounded(5)
                                 .bg(ui::rgb(0x070707))
                                 .border(1)
                                 .border_colour(ui::rgb(0x222222))
                                 .flex()
                                 .items_center()
                                 .justify_center()
                                 .child(controls::icon("icons/camera.svg", ui::rgb(0x4D4D4D)).size(14)))
                      .child(ui::div()
                                 .flex()
                                 .flex_col()
                                 .gap(2)
                                 .min_w(0)
                                 .child(ui::div().text_size(12.5f).child(ui::text(take.title)))
                                 .child(ui::div()
                                            .min_w(0)
                                            .font_family(std::string(fonts::kMonospaceFamily))
                                            .text_size(10.5f)
                                            .text_colour(ui::rgb(0x8A8A8A))
                                            .child(ui::text(take.detail).no_wrap().truncate())));
    // Leaving for the Edit room is offered only while idle. During a take the rows stay readable
    // but have no pointer, hover or click.
    if (idle(e)) {
      row.cursor(ui::CursorStyle::pointing_hand).hover_style(ui::StyleRefinement().bg(ui::rgb(0x171717)));
      row.on_click(on_editor<ui::ClickEvent>(
          cx.weak_entity(), [package = takes[take.index].package](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
            open_take(ed, package, c);
          }));
    }
    row = controls::tip(std::move(row), "Open it in Edit").child(named_mark(take.id, e.marks));
    section.child(std::move(row));
  }
  return section;
}

}  // namespace

// Gives the column as separate sections, in the order they are shown, and leaves placing them to
// the caller. Each section is built from the editor's present state; clicks change that state and
// call notify, and the next call here shows the result.
std::vector<ui::AnyElement> Editor::rec_inputs(ui::Context<Editor>& cx) {
  std::vector<ui::AnyElement> sections;
  sections.emplace_back(screen_section(*this, cx));
  sections.emplace_back(camera_section(*this, cx));
  sections.emplace_back(mic_section(*this, cx));
  sections.emplace_back(sitting_section(*this, cx));
  // At "full" the remotes' card lives in the script rack's Remotes tab instead.
  if (rec_room.level != record::ControlLevel::full) sections.push_back(controllers_card(cx));
  return sections;
}

// Draws the level bar and its reading as one line. It depends on live state alone, apart from the
// fallback text, so it needs no context and can be used outside this column.
ui::AnyElement Editor::rec_meter_line(std::string fallback, ui::Context<Editor>&) {
  const auto& reading = live_state.meter_reading;
  // The -120 stands in for the level when there is no reading and is used just for the text. The
  // bar is given an empty optional instead, so level_fill can tell no reading from a very quiet
  // one.
  const double db = reading ? reading->rms_db : -120.0;
  // The same test as for the No sound badge in mic_section, so bar and badge turn amber together.
  // If one is changed the other has to follow.
  const bool marked = reading && !std::holds_alternative<::corvelin::record::sound::mic_signal::Sound>(reading->signal);
  const float fill = static_cast<float>(record::level_fill(reading ? std::optional<double>(db) : std::nullopt));
  return ui::AnyElement(
      ui::div()
          .flex()
          .flex_row()
          .items_center()
          .padding_top(8)
          .padding_right(10)
          .padding_bottom(6)
          .padding_left(10)
          .gap(10)
          .child(ui::div()
                     .flex_grow()
                     .flex_shrink()
                     .flex_basis(0)
                     .relative()
                     .h(6)
                     .rounded(3)
                     .bg(ui::rgb(0x0B0B0B))
                     .border(1)
                     .border_colour(ui::rgb(0x222222))
                     .overflow_hidden()
                     .child(ui::div()
                                .absolute()
                                .top(0)
                                .bottom(0)
                                .left(0)
                                .w(ui::percent(fill * 100))
                                .bg(ui::rgb(marked ? 0xD9C142 : 0x2FD17A))))
          .child(ui::div()
                     .flex_none()
                     .font_family(std::string(fonts::kMonospaceFamily))
                     .text_size(10.5f)
                     .text_colour(ui::rgb(0x8A8A8A))
                     .child(ui::text(record::meter_text(db, reading ? reading->windows : 0, fallback)))));
}

namespace rec_room_view {

// Draws the small picture at the top of a source tile from plain boxes, so no screen content is
// needed. The box has a fixed height of 44, which keeps the tiles in a row level whichever kind
// they show.
ui::Div screen_tile_picture(std::uint8_t kind) {
  ui::Div box = ui::div()
                    .relative()
                    .w_full()
                    .h(44)
                    .rounded(7)
                    .overflow_hidden()
                    .flex()
                    .flex_row()
                    .items_center()
                    .justify_center();
  switch (kind) {
    // A dashed, unfilled frame with a cross in the middle, centred by the flex settings of the
    // shared box.
    case 0:
      return box.border(1)
          .border_dashed()
          .border_colour(ui::rgb(0x2E2E2E))
          .child(controls::icon("icons/close.svg", ui::rgb(0x4D4D4D)).size(16));
    // Two overlapping panes on a gradient. The first spans 8 to 58 percent across and the second
    // 52 to 92, so they share 6 percent, and the later child lies on top. Both are placed
    // absolutely, so the box's centring has no effect on them.
    case 1:
      return box.bg(ui::linear_gradient(160, {ui::rgb(0x37334A), 0}, {ui::rgb(0x26232F), 1}))
          .child(ui::div()
                     .absolute()
                     .top(ui::percent(12))
                     .left(ui::percent(8))
                     .w(ui::percent(50))
                     .h(ui::percent(56))
                     .rounded(3)
                     .bg(ui::rgb(0xDCD7D0)))
          .child(ui::div()
                     .absolute()
                     .top(ui::percent(30))
                     .left(ui::percent(52))
                     .w(ui::percent(40))
                     .h(ui::percent(50))
                     .rounded(3)
                     .bg(ui::rgb(0x2F2B3E))
                     .border(1)
                     .border_colour(ui::rgb(0x9D95BD)));
    // Any other number gives a single centred frame with a 5-high bar along its top. A picture
    // kind added later lands here until it gets its own case.
    default:
      return box.bg(ui::rgb(0x070707))
          .child(ui::div()
                     .w(ui::percent(64))
                     .h(ui::percent(64))
                     .rounded(4)
                     .border(1)
                     .border_colour(ui::rgb(0x6A6A6A))
                     .child(ui::div().w_full().h(5).bg(ui::rgb(0x6A6A6A))));
  }
}

}  // namespace rec_room_view
}  // namespace corvelin::app::editor
