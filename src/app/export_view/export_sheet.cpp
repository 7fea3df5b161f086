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
#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/switches.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/overlays/press_guard.h"
#include "app/editor/overlays/sheets.h"
#include "app/editor/rooms/view_parts.h"
#include "app/export_model/sheet_figures.h"
#include "app/export_view/export_description.h"
#include "app/export_view/export_lead.h"
#include "app/export_view/export_presets.h"
#include "app/export_view/export_rows.h"
#include "app/export_view/export_run_views.h"
#include "app/export_view/export_settings.h"
#include "app/export_view/export_widgets.h"
#include "app/shell/model/motion.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using exporting::run::Body;

constexpr std::uint32_t sheet_kLine = 0x181818;
// How often the sheet draws while only its progress indicators move.
constexpr std::chrono::milliseconds sheet_kIndicatorFrame{100};

template <class F>
auto sheet_click(const ui::WeakEntity<Editor>& weak, F f) {
  return on_editor<ui::ClickEvent>(weak, std::move(f));
}

float sheet_ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
}

ui::ScrollHandle sheet_scroll_of(Editor& e, exporting::SheetScroll which) {
  return e.export_.scrolls[static_cast<std::size_t>(which)];
}

// The checks, evaluated again only when what they read changed since the cached list. The whole mix's reading
// is the sound panel's, which the poll's sound tick keeps measuring while the sheet is open; its version moves
// with every measurement started or landed and every change of the sound.
void sheet_refresh_checks(Editor& e, OpenProject& open) {
  if (!open.snapshot) return;
  exporting::ExportUi& ui = e.export_;
  const std::vector<exporting::AskedFile> asked = ui.sheet.asked(open.take_spans, open.playhead_cell->seconds());
  static const timeline::review::Marks no_marks;
  const timeline::review::Marks& marks = open.timeline.review ? *open.timeline.review : no_marks;
  const inspector::sound::SoundState& sound = open.inspector.sound;
  const std::uint64_t key = exporting::checks_key({open.timeline.revision, open.export_facts_generation,
                                                   open.measured_spans_generation, sound.version, asked, marks.edits});
  if (ui.checks_cache && ui.checks_cache->first == key) return;
  const auto start = std::chrono::steady_clock::now();
  std::vector<exporting::Check> checks =
      exporting::checks::evaluate({*open.snapshot, asked, open.measured_spans, marks, sound.reading.measured,
                                   open.export_facts, sound.reading.state()});
  open.export_state.checks_evaluated.push_back(sheet_ms_since(start));
  ui.checks_cache.emplace(key, std::move(checks));
}

ui::Div sheet_header(Editor& e, const std::string& project_name, const std::string& note, ui::Context<Editor>& cx) {
  ui::Div close = controls::tip(
      controls::icon_square(ui::ElementId("export-close-x"), "icons/close.svg", controls::ControlKind::ghost, std::nullopt)
          .relative()
          .cursor(ui::CursorStyle::pointing_hand),
      "Close (Esc)");
  close.on_click(sheet_click(cx.weak_entity(), [](Editor& ed, ui::Window& window, ui::Context<Editor>& c) {
    ed.close_export(&window, c);
  }));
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
                    .child(ui::div().flex_none().text_size(15).font_weight(600).text_colour(ui::rgb(0xEDEDED)).child(ui::text("Export")))
                    .child(ui::div()
                               .flex_shrink(1)
                               .min_w(0)
                               .text_size(13)
                               .text_colour(ui::rgb(0x4D4D4D))
                               .child(ui::text(project_name).truncate()));
  row.child(ui::div().flex_grow(1).min_w(0).text_size(11.5f).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(note).truncate()));
  row.child(marked(std::move(close), "export-close-x", e));
  return row;
}

// Under the presets list: the naming row while a preset is named (in every view), else "Save as Preset…" while
// the sheet_choices are shown; the refusal of a name under either.
ui::Div sheet_presets_foot(Editor& e, ui::Window& window, Body body, ui::Context<Editor>& cx) {
  exporting::ExportUi& ui = e.export_;
  const ui::WeakEntity<Editor> weak = cx.weak_entity();
  ui::Div foot = ui::div().flex().flex_col().flex_none().gap(8).padding(12).border_top(1).border_colour(ui::rgb(sheet_kLine));
  const bool renaming = std::holds_alternative<exporting::Naming::Rename>(ui.sheet.naming.value);
  if (ui.preset_name_input) {
    ui::AnyElement input = *ui.preset_name_input->input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) {
      return ui::AnyElement(controls::sunken(view.render(window, ic).padding_x(8).h(26)));
    });
    ui::Div save = exporting::btn_sm(ui::ElementId("export-name-save"), renaming ? "Rename" : "Save").relative();
    save.on_click(sheet_click(weak, [](Editor& ed, ui::Window& w, ui::Context<Editor>& c) { export_commit_name(ed, &w, c); }));
    ui::Div cancel = exporting::btn_sm(ui::ElementId("export-name-cancel"), "Cancel").relative();
    cancel.on_click(sheet_click(weak, [](Editor& ed, ui::Window& w, ui::Context<Editor>& c) { ed.export_cancel_name(&w, c); }));
    ui::Div naming = ui::div()
                         .flex()
                         .flex_col()
                         .gap(8)
                         .child(ui::div().text_size(11.5f).text_colour(ui::rgb(0xA1A1A1)).child(
                             ui::text(renaming ? "Rename Preset" : "Save as Preset")))
                         .child(marked(ui::div().relative().child(std::move(input)), "export-name-input", e))
                         .child(ui::div()
                                    .flex()
                                    .flex_row()
                                    .gap(6)
                                    .child(marked(std::move(save), "export-name-save", e))
                                    .child(marked(std::move(cancel), "export-name-cancel", e)));
    foot.child(stops_left_presses(std::move(naming)));
  } else if (body == Body::setup) {
    ui::Div save_as = exporting::btn_sm(ui::ElementId("export-save-as"), "Save as Preset\u2026").relative();
    save_as.on_click(sheet_click(weak, [](Editor& ed, ui::Window& w, ui::Context<Editor>& c) {
      export_start_naming(ed, std::nullopt, &w, c);
    }));
    foot.child(marked(std::move(save_as), "export-save-as", e));
  }
  if (ui.sheet.name_error) {
    foot.child(ui::div().text_size(11).text_colour(ui::rgb(0xF87171)).child(ui::text(*ui.sheet.name_error)));
  }
  return foot;
}

ui::Div sheet_presets_column(Editor& e, ui::Window& window, Body body, ui::Context<Editor>& cx) {
  ui::Div list = ui::div()
                     .id("export-presets-list")
                     .relative()
                     .flex()
                     .flex_col()
                     .flex_grow(1)
                     .min_h(0)
                     .padding(12)
                     .overflow_y_scroll()
                     .track_scroll(sheet_scroll_of(e, exporting::SheetScroll::presets))
                     .child(export_preset_rows(e, cx));
  if (cloud_link::visible_now()) list.child(ui::div().padding_top(10).child(e.cloud_link_row(cx)));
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
      .child(marked(std::move(list), "export-presets-list", e))
      .child(sheet_presets_foot(e, window, body, cx));
}

ui::Div sheet_choices(Editor& e, ui::Window& window, ui::Context<Editor>& cx) {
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
                         .track_scroll(sheet_scroll_of(e, exporting::SheetScroll::settings))
                         .child(export_settings(e, window, cx))
                         .child(export_description(e, cx));
  return ui::div()
      .flex()
      .flex_row()
      .size_full()
      .child(ui::div().flex_none().h_full().padding(16).border_right(1).border_colour(ui::rgb(sheet_kLine)).child(
          export_lead(e, window, cx)))
      .child(marked(std::move(settings), "export-settings", e));
}

ui::Div sheet_checks_column(Editor& e, ui::Context<Editor>& cx) {
  std::vector<exporting::Check> ordered =
      e.export_.checks_cache ? exporting::run::in_order(e.export_.checks_cache->second) : std::vector<exporting::Check>{};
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
      .track_scroll(sheet_scroll_of(e, exporting::SheetScroll::checks))
      .child(export_checks(e, ordered, cx));
}

}  // namespace

std::optional<ui::AnyElement> Editor::export_sheet(ui::Window& window, ui::Context<Editor>& cx) {
  if (!export_.sheet.open || !state.is_open()) return std::nullopt;
  OpenProject* open = state.open_project();
  if (!open || !open->host) return std::nullopt;
  const auto started = std::chrono::steady_clock::now();
  exporting::ExportUi& ui = export_;

  sheet_refresh_checks(*this, *open);
  export_thumb_tick(cx);
  const exporting::QueueView view = open->export_state.view();
  const exporting::Instant now = cx.app().dispatcher().now();
  const Body body = ui.follow_run(view, now);

  const std::vector<exporting::Check> ordered =
      ui.checks_cache ? exporting::run::in_order(ui.checks_cache->second) : std::vector<exporting::Check>{};
  (void)ui.reveal.observe(ordered, now);
  if (ui.reveal.animating(ordered, now)) {
    window.request_animation_frame();
  } else if ((ui.reveal.shown_count() < ordered.size() || !ui.sheet.encoders) && !motion::reduce_motion()) {
    // Only the indicators of what is still being read move (a measurement of the mix can take minutes): they
    // do at a low rate, so a waiting sheet does not draw the whole window at every display refresh.
    window.request_frame_after(ui::Delay::from_milliseconds(sheet_kIndicatorFrame.count()));
  }

  const std::string project_name = export_project_name(*open);
  export_sync_fields(&window, cx);

  const bool default_folder = !ui.sheet.folder;
  ui::Div middle = ui::div().id("export-middle").relative().flex().flex_col().flex_grow(1).flex_shrink(1).flex_basis(0).min_w(0).h_full();
  if (body == Body::setup && export_.cloud.open && cloud_link::visible_now()) {
    middle.child(ui::div().size_full().flex().flex_col().child(cloud_link_pane(cx)));
  } else if (body == Body::setup) {
    middle.child(sheet_choices(*this, window, cx));
  } else {
    middle.child(export_run_view(*this, body, view, cx));
  }
  ui::Div columns = ui::div()
                        .flex()
                        .flex_row()
                        .flex_grow(1)
                        .min_h(0)
                        .w_full()
                        .child(sheet_presets_column(*this, window, body, cx))
                        .child(marked(std::move(middle), "export-middle", *this))
                        .child(sheet_checks_column(*this, cx));
  ui::Div foot = ui::div()
                     .flex()
                     .flex_none()
                     .items_center()
                     .padding_x(18)
                     .padding_y(12)
                     .border_top(1)
                     .border_colour(ui::rgb(sheet_kLine))
                     .bg(ui::rgb(0x0F0F0F))
                     .child(export_foot(*this, body, cx));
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
                     .child(sheet_header(*this, project_name, exporting::run::top_note(body, view, default_folder), cx))
                     .child(std::move(columns))
                     .child(std::move(foot));
  ui::AnyElement sheet = sheet_over(*this, marked(std::move(card), "export-sheet", *this),
                                    ui::ElementId("export-sheet-rise"), cx);
  open->export_state.sheet_builds.push_back(sheet_ms_since(started));
  return sheet;
}

}  // namespace corvelin::app::editor
