// The Export sheet over the main window: its card on the dimmed backdrop, rising into place, with the sheet_header,
// the presets column, the middle column (the sheet_choices, or the run once an export started), the checks and the
// foot. Each draw evaluates the checks only when what they read changed, starts the thumbnail's render when
// due, notes a run that ended, lets the check rows appear one by one and times itself.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/service/engine_service.h"
#include "api/session/project_session.h"
#include "app/cloud_link/link_words.h"
#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/press_guard.h"
#include "app/controls/switches.h"
#include "app/export_model/sheet_figures.h"
#include "app/export_view/export_description.h"
#include "app/export_view/export_lead.h"
#include "app/export_view/export_presets.h"
#include "app/export_view/export_rows.h"
#include "app/export_view/export_run_views.h"
#include "app/export_view/export_settings.h"
#include "app/export_view/export_sheet.h"
#include "app/export_view/export_widgets.h"
#include "app/open_project/open_project.h"
#include "app/shell/model/motion.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::export_view {
namespace {

using exporting::run::Body;

constexpr std::uint32_t sheet_kLine = 0x181818;
// How often the sheet draws while only its progress indicators move.
constexpr std::chrono::milliseconds sheet_kIndicatorFrame{100};

// Turns a handler taking the sheet, the window and the host into a click listener. The three
// arrive as arguments when the click happens, so handlers need not capture references that could
// outlive a draw.
template <class F>
auto sheet_click(const SheetReach& weak, F f) {
  return weak.on<ui::ClickEvent>(std::move(f));
}

// Uses the steady clock, which never runs backwards, so a duration can't come out negative when
// the system time is changed.
float sheet_ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The enum value is the index into the sheet's scroll handles, so scrolls needs a slot for each
// SheetScroll. The handles live in the sheet's state because the elements using them are rebuilt
// on each draw.
ui::ScrollHandle sheet_scroll_of(ExportSheet& v, exporting::SheetScroll which) {
  return v.ui.scrolls[static_cast<std::size_t>(which)];
}

// The checks, evaluated again only when what they read changed since the cached list. The whole mix's reading
// is the sound panel's, which the poll's sound tick keeps measuring while the sheet is open; its version moves
// with every measurement started or landed and every change of the sound.
void sheet_refresh_checks(ExportSheet& v, OpenProject& open) {
  // Without a snapshot there is nothing to evaluate, and the cached list, if there is one, stays
  // as it was.
  if (!open.snapshot) return;
  exporting::ExportUi& ui = v.ui;
  // The playhead counts only through the files asked for: the key below takes this list and not
  // the position, so moving the playhead causes a new evaluation only when the list changes.
  const std::vector<exporting::AskedFile> asked = ui.sheet.asked(open.take_spans, open.playhead_cell->seconds());
  // A static empty value lets marks be a reference in both cases. It outlives the call, so nothing
  // is copied when a review exists and nothing dangles when none does.
  static const timeline::review::Marks no_marks;
  const timeline::review::Marks& marks = open.timeline.review ? *open.timeline.review : no_marks;
  const inspector::sound::SoundState& sound = open.inspector.sound;
  // Revisions, generations and versions stand in for the large inputs, which would be slow to
  // compare. Whatever evaluate reads has to be represented here: an input added there but not here
  // would leave the old list on screen after it changed.
  const std::uint64_t key = exporting::checks_key({open.timeline.revision, open.export_facts_generation,
                                                   open.measured_spans_generation, sound.version, asked, marks.edits});
  if (ui.checks_cache && ui.checks_cache->first == key) return;
  // The clock starts after the cache test, so checks_evaluated gets an entry for each real
  // evaluation and none for a draw that used the cached list.
  const auto start = std::chrono::steady_clock::now();
  std::vector<exporting::Check> checks =
      exporting::checks::evaluate({*open.snapshot, asked, open.measured_spans, marks, sound.reading.measured,
                                   open.export_facts, sound.reading.state()});
  open.export_state.checks_evaluated.push_back(sheet_ms_since(start));
  // The cache holds one list. This replaces the key and the checks together, so a reference into
  // the earlier list must not be kept across a refresh.
  ui.checks_cache.emplace(key, std::move(checks));
}

// The title and the close button keep their size while the project name and the note are
// truncated. The note also grows, taking up the free width, which is what holds the close button
// at the right edge.
ui::Div sheet_header(const std::string& project_name, const std::string& note, ExportSheetHost& host) {
  ui::Div close = controls::tip(controls::icon_square(ui::ElementId("export-close-x"), "icons/close.svg",
                                                      controls::ControlKind::ghost, std::nullopt)
                                    .relative()
                                    .cursor(ui::CursorStyle::pointing_hand),
                                "Close (Esc)");
  close.on_click(sheet_click(
      host.reach(), [](ExportSheet& v, ui::Window& window, ExportSheetHost& host) { v.close(&window, host); }));
  ui::Div row = ui::div()
                    .flex()
                    .flex_row()
                    .flex_none()
                    .items_center()
                    .gap(10)
                    .h(52)
                    .padding_x(18)
                    .bg(ui::rgb(0x0F0F0F))
                    .border_bottom(1)
                    .border_colour(ui::rgb(sheet_kLine))
                    .child(ui::div()
                               .flex_none()
                               .text_size(15)
                               .font_weight(600)
                               .text_colour(ui::rgb(0xEDEDED))
                               .child(ui::text("Export")))
                    .child(ui::div()
                               .flex_shrink(1)
                               .min_w(0)
                               .text_size(13)
                               .text_colour(ui::rgb(0x4D4D4D))
                               .child(ui::text(project_name).truncate()));
  row.child(
      ui::div().flex_grow(1).min_w(0).text_size(11.5f).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(note).truncate()));
  row.child(host.marked(std::move(close), "export-close-x"));
  return row;
}

// Under the presets list: the naming row while a preset is named (in every view), else "Save as Preset…" while
// the sheet_choices are shown; the refusal of a name under either.
ui::Div sheet_presets_foot(ExportSheet& v, ui::Window& window, Body body, ExportSheetHost& host) {
  exporting::ExportUi& ui = v.ui;
  const SheetReach weak = host.reach();
  ui::Div foot =
      ui::div().flex().flex_col().flex_none().gap(8).padding(12).border_top(1).border_colour(ui::rgb(sheet_kLine));
  // Only the wording depends on this: the heading and the button say Rename or Save, but both
  // cases go through the same export_commit_name call.
  const bool renaming = std::holds_alternative<exporting::Naming::Rename>(ui.sheet.naming.value);
  // The presence of the input decides, not the naming state, and this test comes before the one on
  // the body. That is why an unfinished name stays on screen when a run takes over the middle
  // column.
  if (ui.preset_name_input) {
    // As with the loudness target, the field is drawn within its own update call, because render
    // needs the field's context.
    ui::AnyElement input =
        *ui.preset_name_input->input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) {
          return ui::AnyElement(controls::sunken(view.render(window, ic).padding_x(8).h(26)));
        });
    ui::Div save = exporting::btn_sm(ui::ElementId("export-name-save"), renaming ? "Rename" : "Save").relative();
    save.on_click(sheet_click(
        weak, [](ExportSheet& v, ui::Window& w, ExportSheetHost& host) { export_commit_name(v, &w, host); }));
    ui::Div cancel = exporting::btn_sm(ui::ElementId("export-name-cancel"), "Cancel").relative();
    cancel.on_click(
        sheet_click(weak, [](ExportSheet& v, ui::Window& w, ExportSheetHost& host) { v.cancel_name(&w, host); }));
    ui::Div naming = ui::div()
                         .flex()
                         .flex_col()
                         .gap(8)
                         .child(ui::div()
                                    .text_size(11.5f)
                                    .text_colour(ui::rgb(0xA1A1A1))
                                    .child(ui::text(renaming ? "Rename Preset" : "Save as Preset")))
                         .child(host.marked(ui::div().relative().child(std::move(input)), "export-name-input"))
                         .child(ui::div()
                                    .flex()
                                    .flex_row()
                                    .gap(6)
                                    .child(host.marked(std::move(save), "export-name-save"))
                                    .child(host.marked(std::move(cancel), "export-name-cancel")));
    foot.child(controls::stops_left_presses(std::move(naming)));
  } else if (body == Body::setup) {
    ui::Div save_as = exporting::btn_sm(ui::ElementId("export-save-as"), "Save as Preset\u2026").relative();
    save_as.on_click(sheet_click(weak, [](ExportSheet& v, ui::Window& w, ExportSheetHost& host) {
      export_start_naming(v, std::nullopt, &w, host);
    }));
    foot.child(host.marked(std::move(save_as), "export-save-as"));
  }
  // Tested apart from the branches above, so a refusal is still shown when neither the naming row
  // nor the save button is.
  if (ui.sheet.name_error) {
    foot.child(ui::div().text_size(11).text_colour(ui::rgb(0xF87171)).child(ui::text(*ui.sheet.name_error)));
  }
  return foot;
}

// The foot sits outside the scrolling list, so the naming row and its buttons stay in place
// however long the list of presets is. The list takes the remaining height, and min_h(0) lets it
// shrink and scroll.
ui::Div sheet_presets_column(ExportSheet& v, ui::Window& window, Body body, ExportSheetHost& host) {
  ui::Div list = ui::div()
                     .id("export-presets-list")
                     .relative()
                     .flex()
                     .flex_col()
                     .flex_grow(1)
                     .min_h(0)
                     .padding(12)
                     .overflow_y_scroll()
                     .track_scroll(sheet_scroll_of(v, exporting::SheetScroll::presets))
                     .child(export_preset_rows(v, host));
  // This row is a child of the list and not of the foot, so it comes after the presets and scrolls
  // with them.
  if (cloud_link::visible_now()) list.child(ui::div().padding_top(10).child(host.cloud_link_row()));
  return ui::div()
      .id("export-presets")
      .relative()
      .flex()
      .flex_col()
      .flex_none()
      .w(256)
      .h_full()
      .border_right(1)
      .border_colour(ui::rgb(sheet_kLine))
      .child(host.marked(std::move(list), "export-presets-list"))
      .child(sheet_presets_foot(v, window, body, host));
}

// Puts the lead, which keeps its own width, beside the scrolling settings. A flex basis of 0 with
// min_w(0) gives the settings whatever width is left, so a long line inside them can't push the
// lead aside.
ui::Div sheet_choices(ExportSheet& v, ui::Window& window, ExportSheetHost& host) {
  ui::Div settings = ui::div()
                         .id("export-settings")
                         .relative()
                         .flex()
                         .flex_col()
                         .gap(4)
                         .flex_grow(1)
                         .flex_shrink(1)
                         .flex_basis(0)
                         .min_w(0)
                         .h_full()
                         .padding_x(16)
                         .padding_y(14)
                         .overflow_y_scroll()
                         .track_scroll(sheet_scroll_of(v, exporting::SheetScroll::settings))
                         .child(export_settings(v, window, host))
                         .child(export_description(v, host));
  return ui::div()
      .flex()
      .flex_row()
      .size_full()
      .child(ui::div()
                 .flex_none()
                 .h_full()
                 .padding(16)
                 .border_right(1)
                 .border_colour(ui::rgb(sheet_kLine))
                 .child(export_lead(v, window, host)))
      .child(host.marked(std::move(settings), "export-settings"));
}

// Sorts the cached checks with in_order, as render does for the reveal; the two must use the same
// order, or rows would appear out of turn. Before the first evaluation it passes on an empty list.
ui::Div sheet_checks_column(ExportSheet& v, ExportSheetHost& host) {
  std::vector<exporting::Check> ordered =
      v.ui.checks_cache ? exporting::run::in_order(v.ui.checks_cache->second) : std::vector<exporting::Check>{};
  return ui::div()
      .id("export-checks-column")
      .relative()
      .flex_none()
      .w(316)
      .h_full()
      .padding(16)
      .border_left(1)
      .border_colour(ui::rgb(sheet_kLine))
      .overflow_y_scroll()
      .track_scroll(sheet_scroll_of(v, exporting::SheetScroll::checks))
      .child(export_checks(v, ordered, host));
}

}  // namespace

// Gives nothing while the sheet is closed, without an open project or when the project has no
// host. These tests come first, so such a draw evaluates no checks, asks for no frames and records
// no build time.
std::optional<ui::Div> ExportSheet::render(ui::Window& window, ExportSheetHost& host) {
  if (!ui.sheet.open) return std::nullopt;
  OpenProject* open = host.open_project();
  if (!open || !open->host) return std::nullopt;
  const auto started = std::chrono::steady_clock::now();

  // Has to come before the reveal and the checks column, which both read the cache it fills; later
  // in the draw, they would show the checks of the previous state.
  sheet_refresh_checks(*this, *open);
  thumb_tick(host);
  // Taken once per draw. The body is chosen from this copy and the middle column and the header
  // note are drawn from it too, so they can't disagree even if the queue moves on meanwhile.
  const exporting::QueueView view = open->export_state.view();
  const exporting::Instant now = host.app().dispatcher().now();
  const Body body = ui.follow_run(view, now);

  const std::vector<exporting::Check> ordered =
      ui.checks_cache ? exporting::run::in_order(ui.checks_cache->second) : std::vector<exporting::Check>{};
  (void)ui.reveal.observe(ordered, now);
  // There are three cases. While a row is appearing, the next display frame is asked for.
  // Otherwise, while rows are held back or the encoders are unknown, one frame comes every 100 ms:
  // ten checks with seven shown means about ten draws a second. With nothing pending, no frame is
  // asked for here. Reduced motion turns off the slow case only.
  if (ui.reveal.animating(ordered, now)) {
    window.request_animation_frame();
  } else if ((ui.reveal.shown_count() < ordered.size() || !ui.sheet.encoders) && !motion::reduce_motion()) {
    // Only the indicators of what is still being read move (a measurement of the mix can take minutes): they
    // do at a low rate, so a waiting sheet does not draw the whole window at every display refresh.
    window.request_frame_after(ui::Delay::from_milliseconds(sheet_kIndicatorFrame.count()));
  }

  const std::string project_name = export_project_name(*open);
  sync_fields(&window, host);

  // Read before the card is built and used only for the header note, which can then tell a folder
  // the user chose from the default one.
  const bool default_folder = !ui.sheet.folder;
  ui::Div middle = ui::div()
                       .id("export-middle")
                       .relative()
                       .flex()
                       .flex_col()
                       .flex_grow(1)
                       .flex_shrink(1)
                       .flex_basis(0)
                       .min_w(0)
                       .h_full();
  std::optional<ui::AnyElement> cloud_link_pane;
  // The pane is asked for only during setup, so a started run always has the middle column. When
  // there is a pane, it takes the place of the choices.
  if (body == Body::setup) cloud_link_pane = host.cloud_link_pane();
  if (cloud_link_pane) {
    middle.child(ui::div().size_full().flex().flex_col().child(std::move(*cloud_link_pane)));
  } else if (body == Body::setup) {
    middle.child(sheet_choices(*this, window, host));
  } else {
    // The two branches above cover setup with and without a pane, so the body passed here is never
    // setup, which export_run_view would answer with an empty element.
    middle.child(export_run_view(*this, body, view, host));
  }
  // The columns take the height between the header and the foot, both of which refuse to shrink.
  // min_h(0) keeps tall content scrolling inside its own column instead of pushing the foot off
  // the card.
  ui::Div columns = ui::div()
                        .flex()
                        .flex_row()
                        .flex_grow(1)
                        .min_h(0)
                        .w_full()
                        .child(sheet_presets_column(*this, window, body, host))
                        .child(host.marked(std::move(middle), "export-middle"))
                        .child(sheet_checks_column(*this, host));
  ui::Div foot = ui::div()
                     .flex()
                     .flex_none()
                     .items_center()
                     .padding_x(18)
                     .padding_y(12)
                     .border_top(1)
                     .border_colour(ui::rgb(sheet_kLine))
                     .bg(ui::rgb(0x0F0F0F))
                     .child(export_foot(*this, body, host));
  // The fixed size is a wish and the 97% limits win: in a parent 1200 wide the card becomes 1164,
  // while at 1600 the limit is 1552 and 1340 stands. overflow_hidden clips the header and the
  // foot, which have their own backgrounds, to the rounded corners.
  ui::Div card = ui::div()
                     .id("export-sheet")
                     .relative()
                     .flex()
                     .flex_col()
                     .w(1340)
                     .h(766)
                     .max_w(ui::percent(97))
                     .max_h(ui::percent(97))
                     .flex_none()
                     .rounded(16)
                     .overflow_hidden()
                     .border(1)
                     .border_colour(ui::rgb(0x262626))
                     .bg(ui::rgb(0x111111))
                     .text_colour(ui::rgb(0xEDEDED))
                     .child(sheet_header(project_name, exporting::run::top_note(body, view, default_folder), host))
                     .child(std::move(columns))
                     .child(std::move(foot));
  ui::Div sheet = host.marked(std::move(card), "export-sheet");
  // Covers building the elements, with any check evaluation made in this draw, but not their
  // layout or painting, which come after the return.
  open->export_state.sheet_builds.push_back(sheet_ms_since(started));
  return sheet;
}

}  // namespace corvelin::app::export_view
