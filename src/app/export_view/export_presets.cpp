// The presets column and its naming. Ids of presets that were deleted meanwhile change nothing: the sheet's
// model ignores ids it doesn't hold.

#include "app/export_view/export_presets.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/grooves.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/view_parts.h"
#include "app/export_model/settings_rows.h"
#include "app/export_view/export_rows.h"
#include "app/export_view/export_widgets.h"
#include "core/kit/kit.h"
#include "core/model/project.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/input/cursor_style.h"
#include "ui/style/colour.h"
#include "ui/style/style.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using exporting::ExportPreset;
using exporting::ExportSheet;
using Weak = ui::WeakEntity<Editor>;

constexpr std::uint32_t kPresetGrey = 0x8A8A8A;
constexpr std::uint32_t kPresetAmber = 0xF0D48A;

std::string kit_title(const Editor& e) {
  const OpenProject* open = e.state.open_project();
  if (open && open->snapshot) {
    if (const std::optional<KitRef> kit = KitRef::of(open->snapshot->metadata)) return kit->title();
  }
  return "the kit";
}

ui::Div preset_row(Editor& e, const ExportPreset& preset, bool interactive, const Weak& weak) {
  const ExportSheet& sheet = e.export_.sheet;
  const std::string part = exporting::id_part(preset.id);
  const std::optional<ExportPreset> now = sheet.current();
  const bool current = sheet.ticked.empty() && now && now->id == preset.id;
  const bool ticked = std::find(sheet.ticked.begin(), sheet.ticked.end(), preset.id) != sheet.ticked.end();

  ui::Div text = ui::div()
                     .flex()
                     .flex_col()
                     .gap(2)
                     .flex_grow(1)
                     .flex_shrink(1)
                     .flex_basis(0)
                     .min_w(0)
                     .child(ui::div().text_size(12.5f).text_colour(ui::rgb(0xEDEDED)).child(ui::text(preset.name).truncate()))
                     .child(ui::div().text_size(11).text_colour(ui::rgb(kPresetGrey)).child(
                         ui::text(preset.options.summary()).truncate()));
  if (interactive && exporting::own_preset(preset.id) && sheet.chosen == preset.id) {
    ui::Div rename = exporting::btn_sm(ui::ElementId("export-rename"), "Rename\u2026").relative();
    rename.on_click(on_editor<ui::ClickEvent>(weak, [id = preset.id](Editor& ed, ui::Window& window, ui::Context<Editor>& c) {
      window.stop_propagation();
      export_start_naming(ed, id, &window, c);
    }));
    ui::Div remove = exporting::btn_sm(ui::ElementId("export-delete"), "Delete").relative();
    remove.on_click(on_editor<ui::ClickEvent>(weak, [id = preset.id](Editor& ed, ui::Window& window, ui::Context<Editor>& c) {
      window.stop_propagation();
      export_delete_preset(ed, id, c);
    }));
    text.child(ui::div()
                   .flex()
                   .flex_row()
                   .gap(6)
                   .padding_top(4)
                   .child(marked(std::move(rename), "export-rename", e))
                   .child(marked(std::move(remove), "export-delete", e)));
  }

  const std::string tick_id = "export-tick-" + part;
  ui::Div tick = controls::tick_paint(ui::div().id(tick_id).relative().size(15).flex_none().rounded(4).flex().items_center().justify_center(),
                                      ticked);
  if (ticked) tick.child(controls::icon("icons/check.svg", ui::rgb(0xEDEDED)).size(11));
  if (interactive) {
    tick.cursor(ui::CursorStyle::pointing_hand);
    tick.on_click(on_editor<ui::ClickEvent>(weak, [id = preset.id](Editor& ed, ui::Window& window, ui::Context<Editor>& c) {
      window.stop_propagation();
      if (!export_choices_open(ed)) return;
      ed.export_.sheet.toggle_tick(id);
      ed.export_.cloud.open = false;
      c.notify();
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
                    .child(marked(std::move(tick), tick_id, e));
  if (current) row.bg(ui::rgb(0x1A1A1A));
  if (interactive) {
    row.cursor(ui::CursorStyle::pointing_hand);
    if (!current) {
      ui::StyleRefinement hovered;
      hovered.bg(ui::rgb(0x151515));
      row.hover_style(std::move(hovered));
    }
    row.on_click(on_editor<ui::ClickEvent>(weak, [id = preset.id](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
      if (!export_choices_open(ed)) return;
      ed.export_.sheet.choose_preset(id);
      ed.export_.sheet.target_error.reset();
      ed.export_.cloud.open = false;
      ed.remember_export();
      c.notify();
    }));
  }
  return marked(std::move(row), row_id, e);
}

}  // namespace

ui::AnyElement export_preset_rows(Editor& e, ui::Context<Editor>& cx) {
  const ExportSheet& sheet = e.export_.sheet;
  const bool interactive = export_choices_open(e);
  const Weak weak = cx.weak_entity();
  ui::Div column = ui::div().flex().flex_col().gap(6);
  column.child(ui::div()
                   .flex()
                   .flex_row()
                   .items_center()
                   .gap(8)
                   .child(exporting::over("Presets"))
                   .child(ui::div().text_size(11).text_colour(ui::rgb(kPresetGrey)).child(ui::text("tick for several"))));
  const std::vector<std::optional<std::string>> titles = exporting::preset_titles(sheet.presets, kit_title(e));
  for (std::size_t i = 0; i < sheet.presets.size(); ++i) {
    if (titles[i]) column.child(exporting::group(*titles[i]));
    column.child(preset_row(e, sheet.presets[i], interactive, weak));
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

void export_start_naming(Editor& e, const std::optional<std::string>& renaming, ui::Window* window,
                         ui::Context<Editor>& cx) {
  ExportSheet& sheet = e.export_.sheet;
  std::string text;
  if (renaming) {
    const auto found = std::find_if(sheet.presets.begin(), sheet.presets.end(),
                                    [&](const ExportPreset& p) { return p.id == *renaming; });
    if (found != sheet.presets.end()) text = found->name;
  }
  ui::Entity<ui::TextInput> input = cx.app().new_entity<ui::TextInput>([&](ui::Context<ui::TextInput>&) {
    ui::TextInput view(text);
    view.set_placeholder("Preset name");
    return view;
  });
  ui::Subscription enter = cx.subscribe<ui::text_input::PressEnter>(
      input, [](Editor& ed, const ui::text_input::PressEnter&, ui::Context<Editor>& c) {
        export_commit_name(ed, ed.window.get(), c);
      });
  if (window) {
    (void)input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) { view.focus(*window, ic, true); });
  } else {
    (void)input.update([](ui::TextInput& view, ui::Context<ui::TextInput>&) { view.select_all(); });
  }
  // Replaces an earlier input and its subscription.
  e.export_.preset_name_input.emplace(exporting::FieldSlot{std::move(input), std::move(enter)});
  if (renaming) {
    sheet.naming = exporting::Naming{exporting::Naming::Rename{*renaming}};
  } else {
    sheet.naming = exporting::Naming{exporting::Naming::New{}};
  }
  sheet.name_error.reset();
  cx.notify();
}

void export_commit_name(Editor& e, ui::Window* window, ui::Context<Editor>& cx) {
  exporting::ExportUi& ui = e.export_;
  if (!ui.preset_name_input) return;
  const std::string text =
      ui.preset_name_input->input.read([](const ui::TextInput& view) { return view.value(); }).value_or(std::string());
  if (ui.sheet.commit_name(text)) {
    ui.preset_name_input.reset();
    if (window) e.focus.focus(*window);
    e.remember_export();
  }
  cx.notify();
}

void export_delete_preset(Editor& e, const std::string& id, ui::Context<Editor>& cx) {
  ExportSheet& sheet = e.export_.sheet;
  if (auto removed = sheet.store.remove(id); removed) {
    sheet.refresh_presets();
    std::erase(sheet.ticked, id);
  } else {
    sheet.name_error = removed.error().text();
  }
  e.remember_export();
  cx.notify();
}

void Editor::export_cancel_name(ui::Window* window, ui::Context<Editor>& cx) {
  export_.end_naming();
  if (window) focus.focus(*window);
  cx.notify();
}

void Editor::export_delete_preset(const std::string& id, ui::Context<Editor>& cx) {
  editor::export_delete_preset(*this, id, cx);
}

}  // namespace corvelin::app::editor
