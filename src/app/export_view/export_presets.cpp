// The presets column and its naming. Ids of presets that were deleted meanwhile change nothing: the sheet's
// model ignores ids it doesn't hold.

#include "app/export_view/export_presets.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/grooves.h"
#include "app/controls/view_tasks.h"
#include "app/export_model/settings_rows.h"
#include "app/export_view/export_rows.h"
#include "app/export_view/export_sheet.h"
#include "app/export_view/export_widgets.h"
#include "app/open_project/open_project.h"
#include "core/kit/kit.h"
#include "core/model/project.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/input/cursor_style.h"
#include "ui/style/colour.h"
#include "ui/style/style.h"
#include "ui/window/window.h"

namespace corvelin::app::export_view {
namespace {

using exporting::ExportPreset;
using SheetModel = exporting::ExportSheet;
using Weak = SheetReach;

// Both colours are text colours. The grey serves the hint, the row summaries and the batch note,
// and the amber replaces it on that note while `changed_from()` holds.
constexpr std::uint32_t kPresetGrey = 0x8A8A8A;
constexpr std::uint32_t kPresetAmber = 0xF0D48A;

// Falls back to "the kit" without an open project, without a snapshot, or when the snapshot's
// metadata names no kit, so the group heading always has a name to show.
std::string kit_title(ExportSheetHost& host) {
  const OpenProject* open = host.open_project();
  if (open && open->snapshot) {
    if (const std::optional<KitRef> kit = KitRef::of(open->snapshot->metadata)) return kit->title();
  }
  return "the kit";
}

// Builds the text column and the tick box first, because both are moved into the row afterwards.
// The click handlers copy the preset's id instead of keeping the reference: the sheet's list can
// be refreshed between the draw and the click, for example by a deletion.
ui::Div preset_row(ExportSheet& v, const ExportPreset& preset, bool interactive, const Weak& weak,
                   ExportSheetHost& host) {
  const SheetModel& sheet = v.ui.sheet;
  const std::string part = exporting::id_part(preset.id);
  const std::optional<ExportPreset> now = sheet.current();
  // Ticks take the highlight away: once any preset is ticked no row counts as current, even if the
  // sheet's settings still come from this one.
  const bool current = sheet.ticked.empty() && now && now->id == preset.id;
  const bool ticked = std::find(sheet.ticked.begin(), sheet.ticked.end(), preset.id) != sheet.ticked.end();

  ui::Div text =
      ui::div()
          .flex()
          .flex_col()
          .gap(2)
          .flex_grow(1)
          .flex_shrink(1)
          .flex_basis(0)
          .min_w(0)
          .child(ui::div().text_size(12.5f).text_colour(ui::rgb(0xEDEDED)).child(ui::text(preset.name).truncate()))
          .child(ui::div()
                     .text_size(11)
                     .text_colour(ui::rgb(kPresetGrey))
                     .child(ui::text(preset.options.summary()).truncate()));
  // The buttons follow `chosen` and not the highlight, so they stay while presets are ticked.
  // Their element ids are fixed, which works because a single preset is chosen at a time.
  if (interactive && exporting::own_preset(preset.id) && sheet.chosen == preset.id) {
    ui::Div rename = exporting::btn_sm(ui::ElementId("export-rename"), "Rename\u2026").relative();
    rename.on_click(
        weak.on<ui::ClickEvent>([id = preset.id](ExportSheet& v, ui::Window& window, ExportSheetHost& host) {
          // The button lies inside the row, which has a click handler of its own. Without this the
          // same click would go on to choose the preset as well.
          window.stop_propagation();
          export_start_naming(v, id, &window, host);
        }));
    ui::Div remove = exporting::btn_sm(ui::ElementId("export-delete"), "Delete").relative();
    remove.on_click(
        weak.on<ui::ClickEvent>([id = preset.id](ExportSheet& v, ui::Window& window, ExportSheetHost& host) {
          window.stop_propagation();
          export_delete_preset(v, id, host);
        }));
    text.child(ui::div()
                   .flex()
                   .flex_row()
                   .gap(6)
                   .padding_top(4)
                   .child(host.marked(std::move(rename), "export-rename"))
                   .child(host.marked(std::move(remove), "export-delete")));
  }

  const std::string tick_id = "export-tick-" + part;
  ui::Div tick = controls::tick_paint(
      ui::div().id(tick_id).relative().size(15).flex_none().rounded(4).flex().items_center().justify_center(), ticked);
  if (ticked) tick.child(controls::icon("icons/check.svg", ui::rgb(0xEDEDED)).size(11));
  if (interactive) {
    tick.cursor(ui::CursorStyle::pointing_hand);
    tick.on_click(weak.on<ui::ClickEvent>([id = preset.id](ExportSheet& v, ui::Window& window, ExportSheetHost& host) {
      window.stop_propagation();
      // `interactive` dates from the draw. An export may have started since, so the click asks
      // again before it changes anything.
      if (!export_choices_open(v, host)) return;
      v.ui.sheet.toggle_tick(id);
      host.close_cloud_link();
      host.notify();
    }));
  }

  const std::string row_id = "export-preset-" + part;
  ui::Div row = ui::div()
                    .id(row_id)
                    .relative()
                    .flex()
                    .flex_row()
                    .items_center()
                    .gap(10)
                    .padding(8)
                    .rounded(8)
                    .border(1)
                    .border_colour(ui::rgb(0x2C2C2C))
                    .child(exporting::shape_glyph(preset.options.format == exporting::Frame::portrait, current))
                    .child(std::move(text))
                    .child(host.marked(std::move(tick), tick_id));
  if (current) row.bg(ui::rgb(0x1A1A1A));
  if (interactive) {
    row.cursor(ui::CursorStyle::pointing_hand);
    // The current row has the lighter 0x1A1A1A background. The hover colour 0x151515 would darken
    // it under the pointer, so it gets none.
    if (!current) {
      ui::StyleRefinement hovered;
      hovered.bg(ui::rgb(0x151515));
      row.hover_style(std::move(hovered));
    }
    row.on_click(weak.on<ui::ClickEvent>([id = preset.id](ExportSheet& v, ui::Window&, ExportSheetHost& host) {
      if (!export_choices_open(v, host)) return;
      // The order matters: the preset is chosen and the old target error dropped before `remember`
      // runs, so what is remembered is the new choice.
      v.ui.sheet.choose_preset(id);
      v.ui.sheet.target_error.reset();
      host.close_cloud_link();
      v.remember(host);
      host.notify();
    }));
  }
  return host.marked(std::move(row), row_id);
}

}  // namespace

// Whether the choices are open is asked once and handed to each row, so one draw can't mix live
// and inert rows.
ui::AnyElement export_preset_rows(ExportSheet& v, ExportSheetHost& host) {
  const SheetModel& sheet = v.ui.sheet;
  const bool interactive = export_choices_open(v, host);
  const Weak weak = host.reach();
  ui::Div column = ui::div().flex().flex_col().gap(6);
  column.child(
      ui::div()
          .flex()
          .flex_row()
          .items_center()
          .gap(8)
          .child(exporting::over("Presets"))
          .child(ui::div().text_size(11).text_colour(ui::rgb(kPresetGrey)).child(ui::text("tick for several"))));
  // One entry per preset, at the same index, set where a heading belongs above that row. With
  // three presets and titles at 0 and 2, the column reads heading, row, row, heading, row.
  const std::vector<std::optional<std::string>> titles = exporting::preset_titles(sheet.presets, kit_title(host));
  for (std::size_t i = 0; i < sheet.presets.size(); ++i) {
    if (titles[i]) column.child(exporting::group(*titles[i]));
    column.child(preset_row(v, sheet.presets[i], interactive, weak, host));
  }
  if (std::optional<std::string> note = sheet.batch_note()) {
    column.child(ui::div()
                     .text_size(11)
                     .line_height(15)
                     .text_colour(ui::rgb(sheet.changed_from() ? kPresetAmber : kPresetGrey))
                     .child(ui::text(std::move(*note))));
  }
  return ui::AnyElement(std::move(column));
}

// Makes a fresh input, subscribes to Return in it, stores the two together, and only then tells
// the sheet which kind of naming is going on. Renaming an id the sheet no longer holds starts with
// an empty text.
void export_start_naming(ExportSheet& v, const std::optional<std::string>& renaming, ui::Window* window,
                         ExportSheetHost& host) {
  SheetModel& sheet = v.ui.sheet;
  std::string text;
  if (renaming) {
    const auto found = std::find_if(sheet.presets.begin(), sheet.presets.end(),
                                    [&](const ExportPreset& p) { return p.id == *renaming; });
    if (found != sheet.presets.end()) text = found->name;
  }
  ui::Entity<ui::TextInput> input = host.app().new_entity<ui::TextInput>([&](ui::Context<ui::TextInput>&) {
    ui::TextInput view(text);
    view.set_placeholder("Preset name");
    return view;
  });
  // Return asks the host for the main window when it is pressed. The `window` passed in here may
  // be none, and a raw pointer kept in the handler could outlive its window.
  ui::Subscription enter = controls::subscribe<ui::text_input::PressEnter>(
      host, input, [](ExportSheet& v, const ui::text_input::PressEnter&, ExportSheetHost& host) {
        export_commit_name(v, host.main_window().get(), host);
      });
  if (window) {
    (void)input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) { view.focus(*window, ic, true); });
  } else {
    (void)input.update([](ui::TextInput& view, ui::Context<ui::TextInput>&) { view.select_all(); });
  }
  // Replaces an earlier input and its subscription.
  v.ui.preset_name_input.emplace(exporting::FieldSlot{std::move(input), std::move(enter)});
  // The commit hands the sheet nothing but the text, so whether it saves a new preset or renames
  // one has to be recorded here, along with the id.
  if (renaming) {
    sheet.naming = exporting::Naming{exporting::Naming::Rename{*renaming}};
  } else {
    sheet.naming = exporting::Naming{exporting::Naming::New{}};
  }
  // A refusal left from an earlier attempt would otherwise show under the new input.
  sheet.name_error.reset();
  host.notify();
}

// Does nothing when no input is open, so a second commit after a successful one is harmless.
void export_commit_name(ExportSheet& v, ui::Window* window, ExportSheetHost& host) {
  exporting::ExportUi& ui = v.ui;
  if (!ui.preset_name_input) return;
  const std::string text =
      ui.preset_name_input->input.read([](const ui::TextInput& view) { return view.value(); }).value_or(std::string());
  // On success the input goes, the keyboard focus returns to the main view and the sheet is
  // remembered. On a refusal the input is left alone and the redraw below is what brings up the
  // reason.
  if (ui.sheet.commit_name(text)) {
    ui.preset_name_input.reset();
    if (window) host.focus_main_view(*window);
    v.remember(host);
  }
  host.notify();
}

// The store decides: the list is read again and the tick dropped only once the removal has
// succeeded. With ticks {a, b}, deleting a leaves {b}; a failed removal leaves both ticks and puts
// its text in the sheet's `name_error`.
void export_delete_preset(ExportSheet& v, const std::string& id, ExportSheetHost& host) {
  SheetModel& sheet = v.ui.sheet;
  if (auto removed = sheet.store.remove(id); removed) {
    sheet.refresh_presets();
    std::erase(sheet.ticked, id);
  } else {
    sheet.name_error = removed.error().text();
  }
  v.remember(host);
  host.notify();
}

// Leaves naming without a commit. Nothing was saved, so there is no `remember` here, unlike in
// `export_commit_name`.
void ExportSheet::cancel_name(ui::Window* window, ExportSheetHost& host) {
  ui.end_naming();
  if (window) host.focus_main_view(*window);
  host.notify();
}

// Goes through the same function as the row's Delete button, so both clean up the ticks and report
// errors alike.
void ExportSheet::delete_preset(const std::string& id, ExportSheetHost& host) {
  export_view::export_delete_preset(*this, id, host);
}

}  // namespace corvelin::app::export_view
