// The kit editor sheet over the whole window while the Brands tab holds a kit editor: the header with the
// kit's name, its version line, Cancel and Save; the rail of the twelve sections; the section's column with
// the note on the project that follows the kit and the warning of the last refused edit; and the right
// column with the preview and the summary of what Save makes. It is drawn afresh every frame from a copy
// of the kit editor. The sections' bodies and the preview are drawn by their own views as they come.

#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/named_mark.h"
#include "app/kit_editor/kit_sheet_rules.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_view.h"
#include "ui/elements/canvas.h"
#include "ui/elements/text_element.h"
#include "ui/input/platform_input.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::kit_editor_view {
namespace {

using kit_editor::KitEditor;
using kit_editor::KitSection;

// Positions the element as relative and appends the mark as its last child, after whatever the
// element already holds. The name is also how the tests find the element's bounds, so renaming a
// mark here breaks the lookups there.
ui::Div sheet_marked(ui::Div element, const std::string& name, KitEditorHost& host) {
  return element.relative().child(controls::named_mark(name, host.marks()));
}

// Shared by the project note and the warning of a refused edit; the two differ only in fill, ink
// and text.
ui::Div kit_box(std::uint32_t fill, std::uint32_t ink, std::string text) {
  return ui::div()
      .rounded(8)
      .padding(10)
      .bg(ui::rgb(fill))
      .child(ui::text(std::move(text)).text_size(11.5f).line_height(16).text_colour(ui::rgb(ink)));
}

// The rail keeps its 200 width because it may neither grow nor shrink, and it scrolls on its own
// when the sections are taller than the card.
ui::Div kit_rail(const KitEditor& sheet, KitEditorHost& host) {
  const KitReach reach = host.reach();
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
    // One string serves as element id and as mark name, for example kit-section-Motion. The middle
    // column already uses kit-section-body, so a section whose key is "body" would collide with
    // it.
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
    // The selected row is read from the frame's copy, while a click writes to the live sheet. The
    // highlight therefore moves on the redraw that notify asks for.
    if (sheet.section == entry.section) item.bg(ui::rgb(0x262626));
    // The handler captures the section by value and nothing of the row or the copied sheet,
    // because it runs long after this function has returned. An open font picker is dropped first,
    // whichever row was pressed, even the one already selected.
    item.on_click(reach.on<ui::ClickEvent>([section = entry.section](KitEditorView& v, ui::Window&, KitEditorHost& h) {
      v.brands.font_pick.reset();
      // The sheet may have closed between the paint and the click, so it is looked up again before
      // the write.
      if (v.brands.sheet) v.brands.sheet->section = section;
      h.notify();
    }));
    column.child(sheet_marked(std::move(item), id, host));
  }
  return column;
}

// A single answer from save_button decides four things here: the label, the disabled look, whether
// a click does anything, and the colour of the version line. Take them all from that value, or the
// header can contradict itself.
ui::Div kit_header(KitEditorView& e, const KitEditor& sheet, ui::Window& window, KitEditorHost& host) {
  const KitReach reach = host.reach();
  const kit_editor::SaveButton save = kit_editor::save_button(sheet);
  // An edited name wins over the saved one, and a kit with neither passes an empty string. With
  // "Harbor" saved and "Harbor North" edited, the field is given "Harbor North". The value is
  // passed on every draw, so it is kit_input that must spare text still being typed.
  const std::string name = sheet.edit.name ? *sheet.edit.name
                           : sheet.saved   ? sheet.saved->manifest.name
                                           : std::string();

  ui::Div cancel = controls::secondary_button("kit-cancel", "Cancel", std::nullopt);
  cancel.on_click([reach](const ui::ClickEvent&, ui::Window& w) {
    // The keyboard moves once the update is over: the field that loses it commits through the editor.
    std::optional<ui::FocusHandle> to;
    (void)reach.update([&](KitEditorView& v, KitEditorHost& h) { to = v.kit_close(h); });
    // The handle is empty when the update did not run or kit_close had nothing to give, and then
    // the keyboard stays where it is.
    if (to) to->focus(w);
  });
  ui::Div save_button = controls::primary_button(
      "kit-save", save.label, save.enabled ? std::nullopt : std::optional(controls::ControlState::disabled));
  // The disabled state alone is not relied on: without a handler, a press on the button has no way
  // to kit_save.
  if (save.enabled) {
    save_button.on_click(
        reach.on<ui::ClickEvent>([](KitEditorView& v, ui::Window&, KitEditorHost& h) { v.kit_save(h); }));
  }
  // The empty stretching element between the version line and the buttons takes the spare width
  // and so pushes Cancel and Save to the right edge.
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
      .child(ui::div().flex().w(280).child(e.kit_input("name", name, "Kit name", window, host)))
      .child(ui::text(sheet.version_line()).text_size(11).text_colour(ui::rgb(save.enabled ? 0xF0562A : 0x8A8A8A)))
      .child(ui::div().flex_1())
      .child(sheet_marked(std::move(cancel), "kit-cancel", host))
      .child(sheet_marked(std::move(save_button), "kit-save", host));
}

// This column takes what the rail and the preview leave, roughly 640 of a card 1180 wide. The zero
// minimum width lets it become narrower than its content; without that, a long line could push the
// preview out of the card.
ui::Div kit_section_column(KitEditorView& e, const KitEditor& sheet, ui::Window& window, KitEditorHost& host) {
  const kit_editor::SectionEntry& entry = kit_editor::section_entry(sheet.section);
  ui::Div column =
      ui::div()
          .id("kit-section-body")
          .flex()
          .flex_col()
          .flex_1()
          .min_w(0)
          .padding(18)
          .gap(12)
          .overflow_y_scroll()
          .child(ui::text(std::string(entry.title)).text_size(15).font_weight(600).text_colour(ui::rgb(0xEDEDED)))
          .child(e.kit_section_body(sheet, window, host));
  // The note and the warning follow the section's body inside the scrolled area, and both can show
  // at once. A long section puts them below the fold.
  if (sheet.notice) column.child(kit_box(0x171717, 0xD4D4D4, kit_editor::project_note(*sheet.notice)));
  if (sheet.error) column.child(kit_box(0x2A1A14, 0xD9A48F, *sheet.error));
  return sheet_marked(std::move(column), "kit-section-body", host);
}

// Fixed at 340 like the rail at 200, so a narrow window takes its width from the middle column
// alone. The mark is added by hand here in the way sheet_marked does it.
ui::Div kit_preview_column(KitEditorView& e, const KitEditor& sheet, ui::Window& window, KitEditorHost& host) {
  ui::Div summary = ui::div().flex().flex_col().gap(3).child(
      ui::text(std::string(kit_editor::summary_heading(sheet))).text_size(11.5f).text_colour(ui::rgb(0xEDEDED)));
  // The lines are moved out of the list made for this frame, which is why the loop variable is a
  // non-const reference.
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
      .children(e.kit_preview_body(sheet, window, host))
      .child(std::move(summary))
      .relative()
      .child(controls::named_mark("kit-preview-column", host.marks()));
}

}  // namespace

// Empty when no kit editor is open, so the caller has nothing to lay over the window. Otherwise
// the card is built first, then the window listeners, and both go into one layer that fills the
// window.
std::optional<ui::AnyElement> KitEditorView::kit_sheet(ui::Window& window, KitEditorHost& host) {
  if (!brands.sheet) return std::nullopt;
  // The builders below also receive the view itself and may change it. The copy lets the header,
  // rail and columns of one frame agree with each other. Handlers must not hold on to it: they go
  // through reach to the live state.
  const KitEditor sheet = *brands.sheet;
  const KitReach reach = host.reach();
  // The fixed size is capped by the window: at 1000 wide the card is 960, at 800 high it is 736.
  // The zero minimum height on the row lets it shrink with the card, so that the columns scroll
  // instead of being cut off at the bottom.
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
                     .child(kit_header(*this, sheet, window, host))
                     .child(ui::div()
                                .flex()
                                .flex_row()
                                .flex_1()
                                .min_h(0)
                                .child(kit_rail(sheet, host))
                                .child(kit_section_column(*this, sheet, window, host))
                                .child(kit_preview_column(*this, sheet, window, host)));
  card = sheet_marked(std::move(card), "kit-sheet", host);
  // The sheet's own window-wide handlers, heard after everything on it and after its backdrop gave the
  // keyboard back to the editor: a press closes the font picker, a move carries the dragged bar, a release
  // ends the drag. The backdrop covers the window, so they listen to the window rather than from beneath it.
  ui::AnyElement listeners =
      ui::AnyElement(ui::canvas([reach](const ui::Bounds&, ui::PaintContext& paint) {
                       // Listeners are registered during paint, since that is when the window is
                       // at hand; without one this paint registers nothing.
                       ui::Window* window = paint.window();
                       if (!window) return;
                       window->on_mouse_event(ui::MouseListener<ui::MouseDownEvent>(
                           [reach](const ui::MouseDownEvent& event, ui::DispatchPhase phase, ui::Window&) {
                             // Only the bubble phase counts, so one press is not handled again in
                             // another phase. A field that keeps its press for itself thereby also
                             // keeps the picker open.
                             if (phase != ui::DispatchPhase::bubble || event.button != ui::MouseButton::left) return;
                             (void)reach.update([](KitEditorView& v, KitEditorHost& h) {
                               v.brands.font_pick.reset();
                               h.notify();
                             });
                           }));
                       // Unlike the press and the release, a move is not filtered by button.
                       // kit_bar_move has to see moves with no button held, because that is how it
                       // ends a drag whose release was never heard.
                       window->on_mouse_event(ui::MouseListener<ui::MouseMoveEvent>(
                           [reach](const ui::MouseMoveEvent& event, ui::DispatchPhase phase, ui::Window&) {
                             if (phase != ui::DispatchPhase::bubble) return;
                             (void)reach.update([&](KitEditorView& v, KitEditorHost& h) { v.kit_bar_move(event, h); });
                           }));
                       window->on_mouse_event(ui::MouseListener<ui::MouseUpEvent>(
                           [reach](const ui::MouseUpEvent& event, ui::DispatchPhase phase, ui::Window&) {
                             if (phase != ui::DispatchPhase::bubble || event.button != ui::MouseButton::left) return;
                             (void)reach.update([](KitEditorView& v, KitEditorHost& h) {
                               // Every left release in the window arrives here, so without this
                               // check each ordinary click would cause one more redraw.
                               if (!v.brands.bar_drag) return;
                               v.brands.bar_drag.reset();
                               h.notify();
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
                            .child(host.sheet_over(std::move(card), "kit-sheet-rise")));
}

}  // namespace corvelin::app::kit_editor_view
