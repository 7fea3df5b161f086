// The kit editor sheet over the whole window while the Brands tab holds a kit editor: the header with the
// kit's name, its version line, Cancel and Save; the rail of the twelve sections; the section's column with
// the note on the project that follows the kit and the warning of the last refused edit; and the right
// column with the preview and the summary of what Save makes. It is drawn afresh every frame from a copy
// of the kit editor. The sections' bodies and the preview are drawn by their own views as they come.

#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/overlays/sheets.h"
#include "app/editor/widgets/named_mark.h"
#include "app/kit_editor/kit_sheet_rules.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "ui/core/context.h"
#include "ui/elements/canvas.h"
#include "ui/elements/text_element.h"
#include "ui/input/platform_input.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using kit_editor::KitEditor;
using kit_editor::KitSection;
using kit_editor_view::small_label;
using Weak = ui::WeakEntity<Editor>;

ui::Div sheet_marked(ui::Div element, const std::string& name, const Editor& e) {
  return element.relative().child(named_mark(name, e.marks));
}

ui::Div kit_box(std::uint32_t fill, std::uint32_t ink, std::string text) {
  return ui::div().rounded(8).padding(10).bg(ui::rgb(fill)).child(
      ui::text(std::move(text)).text_size(11.5f).line_height(16).text_colour(ui::rgb(ink)));
}

ui::Div kit_rail(Editor& e, const KitEditor& sheet, const Weak& weak) {
  ui::Div column = ui::div()
                       .id("kit-rail")
                       .flex()
                       .flex_col()
                       .flex_none()
                       .w(200)
                       .padding(8)
                       .gap(2)
                       .border_right(1)
                       .border_colour(ui::rgb(0x1F1F1F))
                       .overflow_y_scroll();
  for (const kit_editor::SectionEntry& entry : kit_editor::kKitSections) {
    const std::string id = fmt::format("kit-section-{}", entry.key);
    ui::StyleRefinement over;
    over.bg(ui::rgb(0x1F1F1F));
    ui::Div item = ui::div()
                       .id(ui::ElementId(id))
                       .flex()
                       .flex_col()
                       .gap(2)
                       .padding_x(10)
                       .padding_y(7)
                       .rounded(8)
                       .hover_style(std::move(over))
                       .cursor(ui::CursorStyle::pointing_hand)
                       .child(ui::text(std::string(entry.title)).text_size(12.5f).text_colour(ui::rgb(0xEDEDED)))
                       .child(small_label(std::string(entry.subtitle)));
    if (sheet.section == entry.section) item.bg(ui::rgb(0x262626));
    item.on_click(on_editor<ui::ClickEvent>(weak, [section = entry.section](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
      ed.brands.font_pick.reset();
      if (ed.brands.sheet) ed.brands.sheet->section = section;
      c.notify();
    }));
    column.child(sheet_marked(std::move(item), id, e));
  }
  return column;
}

ui::Div kit_header(Editor& e, const KitEditor& sheet, ui::Window& window, ui::Context<Editor>& cx) {
  const Weak weak = cx.weak_entity();
  const kit_editor::SaveButton save = kit_editor::save_button(sheet);
  const std::string name = sheet.edit.name ? *sheet.edit.name : sheet.saved ? sheet.saved->manifest.name : std::string();

  ui::Div cancel = controls::secondary_button("kit-cancel", "Cancel", std::nullopt);
  cancel.on_click([weak](const ui::ClickEvent&, ui::Window& w) {
    // The keyboard moves once the update is over: the field that loses it commits through the editor.
    std::optional<ui::FocusHandle> to;
    (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) { to = ed.kit_close(c); });
    if (to) to->focus(w);
  });
  ui::Div save_button = controls::primary_button(
      "kit-save", save.label, save.enabled ? std::nullopt : std::optional(controls::ControlState::disabled));
  if (save.enabled) {
    save_button.on_click(
        on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) { ed.kit_save(c); }));
  }
  return ui::div()
      .flex()
      .flex_row()
      .items_center()
      .gap(12)
      .padding_x(16)
      .padding_y(12)
      .border_bottom(1)
      .border_colour(ui::rgb(0x1F1F1F))
      .child(ui::text("Brand kit").text_size(15).font_weight(600).text_colour(ui::rgb(0xEDEDED)))
      .child(ui::div().flex().w(280).child(e.kit_input("name", name, "Kit name", window, cx)))
      .child(ui::text(sheet.version_line()).text_size(11).text_colour(ui::rgb(save.enabled ? 0xF0562A : 0x8A8A8A)))
      .child(ui::div().flex_1())
      .child(sheet_marked(std::move(cancel), "kit-cancel", e))
      .child(sheet_marked(std::move(save_button), "kit-save", e));
}

ui::Div kit_section_column(Editor& e, const KitEditor& sheet, ui::Window& window, ui::Context<Editor>& cx) {
  const kit_editor::SectionEntry& entry = kit_editor::section_entry(sheet.section);
  ui::Div column = ui::div()
                       .id("kit-section-body")
                       .flex()
                       .flex_col()
                       .flex_1()
                       .min_w(0)
                       .padding(18)
                       .gap(12)
                       .overflow_y_scroll()
                       .child(ui::text(std::string(entry.title)).text_size(15).font_weight(600).text_colour(
                           ui::rgb(0xEDEDED)))
                       .child(e.kit_section_body(sheet, window, cx));
  if (sheet.notice) column.child(kit_box(0x171717, 0xD4D4D4, kit_editor::project_note(*sheet.notice)));
  if (sheet.error) column.child(kit_box(0x2A1A14, 0xD9A48F, *sheet.error));
  return sheet_marked(std::move(column), "kit-section-body", e);
}

ui::Div kit_preview_column(Editor& e, const KitEditor& sheet, ui::Window& window, ui::Context<Editor>& cx) {
  ui::Div summary = ui::div().flex().flex_col().gap(3).child(
      ui::text(std::string(kit_editor::summary_heading(sheet))).text_size(11.5f).text_colour(ui::rgb(0xEDEDED)));
  for (std::string& line : kit_editor::summary_lines(sheet.changes())) summary.child(small_label(std::move(line)));
  return ui::div()
      .id("kit-preview-column")
      .flex()
      .flex_col()
      .flex_none()
      .w(340)
      .padding(16)
      .gap(14)
      .border_left(1)
      .border_colour(ui::rgb(0x1F1F1F))
      .overflow_y_scroll()
      .children(e.kit_preview_body(sheet, window, cx))
      .child(std::move(summary))
      .relative()
      .child(named_mark("kit-preview-column", e.marks));
}

}  // namespace

std::optional<ui::AnyElement> Editor::kit_sheet(ui::Window& window, ui::Context<Editor>& cx) {
  if (!brands.sheet) return std::nullopt;
  const KitEditor sheet = *brands.sheet;
  const Weak weak = cx.weak_entity();
  ui::Div card = ui::div()
                     .id("kit-sheet")
                     .relative()
                     .flex()
                     .flex_col()
                     .w(1180)
                     .max_w(ui::percent(96))
                     .h(760)
                     .max_h(ui::percent(92))
                     .rounded(16)
                     .border(1)
                     .border_colour(ui::rgb(0x262626))
                     .bg(ui::rgb(0x111111))
                     .overflow_hidden()
                     .child(kit_header(*this, sheet, window, cx))
                     .child(ui::div()
                                .flex()
                                .flex_row()
                                .flex_1()
                                .min_h(0)
                                .child(kit_rail(*this, sheet, weak))
                                .child(kit_section_column(*this, sheet, window, cx))
                                .child(kit_preview_column(*this, sheet, window, cx)));
  card = sheet_marked(std::move(card), "kit-sheet", *this);
  // The sheet's own window-wide handlers, heard after everything on it and after its backdrop gave the
  // keyboard back to the editor: a press closes the font picker, a move carries the dragged bar, a release
  // ends the drag. The backdrop covers the window, so they listen to the window rather than from beneath it.
  ui::AnyElement listeners = ui::AnyElement(
      ui::canvas([weak](const ui::Bounds&, ui::PaintContext& paint) {
        ui::Window* window = paint.window();
        if (!window) return;
        window->on_mouse_event(ui::MouseListener<ui::MouseDownEvent>(
            [weak](const ui::MouseDownEvent& event, ui::DispatchPhase phase, ui::Window&) {
              if (phase != ui::DispatchPhase::bubble || event.button != ui::MouseButton::left) return;
              (void)weak.update([](Editor& ed, ui::Context<Editor>& c) {
                ed.brands.font_pick.reset();
                c.notify();
              });
            }));
        window->on_mouse_event(ui::MouseListener<ui::MouseMoveEvent>(
            [weak](const ui::MouseMoveEvent& event, ui::DispatchPhase phase, ui::Window&) {
              if (phase != ui::DispatchPhase::bubble) return;
              (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) { ed.kit_bar_move(event, c); });
            }));
        window->on_mouse_event(ui::MouseListener<ui::MouseUpEvent>(
            [weak](const ui::MouseUpEvent& event, ui::DispatchPhase phase, ui::Window&) {
              if (phase != ui::DispatchPhase::bubble || event.button != ui::MouseButton::left) return;
              (void)weak.update([](Editor& ed, ui::Context<Editor>& c) {
                if (!ed.brands.bar_drag) return;
                ed.brands.bar_drag.reset();
                c.notify();
              });
            }));
      })
          .absolute()
          .top(0)
          .left(0)
          .size_full());
  // Painted first, so its listeners are heard last.
  return ui::AnyElement(ui::div()
                            .absolute()
                            .inset(0)
                            .child(std::move(listeners))
                            .child(sheet_over(*this, std::move(card), "kit-sheet-rise", cx)));
}

}  // namespace corvelin::app::editor
