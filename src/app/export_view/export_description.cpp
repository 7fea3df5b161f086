// The description fold is a pure function of the sheet, the take under the playhead, the chapters and the
// credits, rebuilt on every draw; its reads are the sheet's other background reads (export_tasks.cpp).

#include "app/export_view/export_description.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/controls/buttons.h"
#include "app/export_model/description.h"
#include "app/export_model/sheet_figures.h"
#include "app/export_view/export_sheet.h"
#include "app/export_view/export_widgets.h"
#include "app/open_project/open_project.h"
#include "app/shell/fonts.h"
#include "core/model/project.h"
#include "ui/core/context.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/text_input/clipboard.h"
#include "ui/window/window.h"

namespace corvelin::app::export_view {
namespace {

// A static inside a function is created on first use, so the setter and the copy button share one
// slot whatever the order of static initialisation.
std::shared_ptr<ui::Clipboard>& fold_clipboard_slot() {
  static std::shared_ptr<ui::Clipboard> slot;
  return slot;
}

// The system clipboard is made at the first copy and kept. One installed through
// set_description_clipboard before then is used instead, and the system one is never made.
ui::Clipboard& fold_clipboard() {
  std::shared_ptr<ui::Clipboard>& slot = fold_clipboard_slot();
  if (!slot) slot = ui::make_system_clipboard();
  return *slot;
}

ui::Div fold_line(std::string text, std::uint32_t colour) {
  return ui::div().text_size(11).line_height(15).text_colour(ui::rgb(colour)).child(ui::text(std::move(text)));
}

}  // namespace

// Passing null empties the slot, so the next copy makes the system clipboard again.
void set_description_clipboard(std::shared_ptr<ui::Clipboard> clipboard) {
  fold_clipboard_slot() = std::move(clipboard);
}

// Builds the header first, with its copy button, and the body only when the fold is open. Without
// an open project and its snapshot there is nothing to describe, so an empty element is returned.
ui::AnyElement export_description(ExportSheet& v, ExportSheetHost& host) {
  const OpenProject* open = host.open_project();
  if (!open || !open->snapshot) return ui::AnyElement(ui::div());
  exporting::ExportUi& ui = v.ui;
  const exporting::ExportSheet& sheet = ui.sheet;
  // The playhead matters only when exporting the current take. For the other ranges, or with no
  // take there, the stretch stays empty.
  const std::optional<exporting::SecondsRange> stretch =
      sheet.options.range == exporting::RangeChoice::currentTake
          ? exporting::take_at(open->take_spans, open->playhead_cell->seconds())
          : std::nullopt;
  // Built even while folded, because the copy button in the header needs the text.
  exporting::Description description = exporting::description::build(
      sheet.chapters, sheet.options, stretch, open->export_credits, open->snapshot->duration().seconds());
  // Compares texts instead of keeping a flag, so the button goes back to "Copy" by itself as soon
  // as a change to the sheet alters the description.
  const bool copied = ui.copied_description == description.text;
  // The click handlers run after this draw has returned, so they reach the sheet through this
  // handle and not through references to v and host.
  const SheetReach weak = host.reach();

  ui::Div header =
      ui::div()
          .id("export-description-fold")
          .relative()
          .flex()
          .flex_row()
          .items_center()
          .gap(6)
          .padding_y(10)
          .text_size(12)
          .cursor(ui::CursorStyle::pointing_hand)
          .child(controls::icon(ui.description_open ? "icons/chevron-down.svg" : "icons/chevron-right.svg",
                                ui::rgb(0xA1A1A1))
                     .w(14)
                     .h(14))
          .child(ui::div().text_colour(ui::rgb(0xA1A1A1)).child(ui::text("Description for YouTube")))
          .child(ui::div().text_colour(ui::rgb(0x4D4D4D)).child(ui::text(exporting::chapter_count(sheet.chapters))))
          .child(ui::div().flex_grow(1));
  // The state is flipped from its value at the time of the click, not from the one drawn.
  header.on_click(weak.on<ui::ClickEvent>([](ExportSheet& v, ui::Window&, ExportSheetHost& host) {
    v.ui.description_open = !v.ui.description_open;
    host.notify();
  }));
  if (!description.text.empty()) {
    ui::Div copy = exporting::btn_sm(ui::ElementId("export-description-copy"), copied ? "Copied" : "Copy").relative();
    // The handler owns a copy of the text because description is a local that is gone by the time
    // of a click. What gets copied is therefore what this draw showed.
    copy.on_click([weak, text = description.text](const ui::ClickEvent&, ui::Window& window) {
      // The fold's own click is behind this one: copying never folds the section.
      window.stop_propagation();
      (void)weak.update([&](ExportSheet& v, ExportSheetHost& host) {
        fold_clipboard().set_text(text);
        // Remembering the exact text is what makes the next draw say "Copied".
        v.ui.copied_description = text;
        host.notify();
      });
    });
    // The button has to be added before the header is moved into the section below.
    header.child(host.marked(std::move(copy), "export-description-copy"));
  }

  ui::Div section = ui::div()
                        .relative()
                        .flex()
                        .flex_col()
                        .border_top(1)
                        .border_colour(ui::rgb(0x181818))
                        .child(host.marked(std::move(header), "export-description-fold"));
  if (!ui.description_open) return ui::AnyElement(std::move(section));

  ui::Div body = ui::div().flex().flex_col().gap(6).padding_bottom(12);
  if (!description.text.empty()) {
    // The element is rebuilt on each draw, so its scroll position lives in ui.scrolls; otherwise a
    // redraw would lose it.
    ui::Div text = ui::div()
                       .id("export-description")
                       .relative()
                       .flex()
                       .flex_col()
                       .max_h(130)
                       .overflow_y_scroll()
                       .track_scroll(ui.scrolls[static_cast<std::size_t>(exporting::SheetScroll::description)])
                       .padding_x(10)
                       .padding_y(8)
                       .rounded(7)
                       .border(1)
                       .border_colour(ui::rgb(0x222222))
                       .bg(ui::rgb(0x0B0B0B))
                       .font_family(std::string(fonts::kMonospaceFamily))
                       .text_size(11)
                       .line_height(17)
                       .text_colour(ui::rgb(0xD4D4D4));
    for (ui::AnyElement& row : exporting::description_rows(description.text)) text.child(std::move(row));
    body.child(host.marked(std::move(text), "export-description"));
  }
  // From two ticks on, the export is a batch with each preset's saved settings, while this
  // description still follows the sheet's own, so the reader is told which file it fits.
  if (sheet.ticked_presets().size() >= 2) {
    body.child(fold_line("For the preset shown here. Its times are that file's.", 0x8A8A8A));
  }
  // The notes and warnings are moved out of description, so nothing after these loops may read
  // them. Warnings come last, in their own colour.
  for (std::string& note : description.notes) body.child(fold_line(std::move(note), 0x8A8A8A));
  for (std::string& problem : description.warnings) body.child(fold_line(std::move(problem), 0xF0D48A));
  section.child(std::move(body));
  return ui::AnyElement(std::move(section));
}

}  // namespace corvelin::app::export_view
