// The Direction section: the kit's direction in plain words under eight headings, a text area each that
// keeps its text and caret across frames, and up to three reference stills with their thumbnails.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/kit_editor/kit_section_reads.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_view.h"
#include "core/kit/kit_direction.h"
#include "ui/elements/text_element.h"
#include "ui/image/image_element.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::kit_editor_view {
namespace {

constexpr std::string_view kDirectionNote =
    "How this channel's videos are edited, in plain words. An agent working on a project on this kit reads it first "
    "and follows it, and the Create panel adds the B-roll taste to its prompts. Saved as the kit's direction.md.";
constexpr std::string_view kReferencesNote =
    "Up to three stills that show the look you want (a frame from a video you like). PNG, JPEG or WebP.";

// Draws one still as a 96 by 54 thumbnail, a label that gives way to the button by truncating, and
// a Remove button. The picture is loaded from the still's path and cropped to fill the box, so a
// still of another shape loses its edges rather than being stretched.
ui::AnyElement reference_row(KitEditorView& e, const kit_editor::LogoItem& still, KitEditorHost& host) {
  // Copied because the Remove click runs long after this draw, when the list the still came from,
  // a local of kit_direction, is gone.
  const std::string name = still.name;
  return ui::AnyElement(
      ui::div()
          .flex()
          .flex_row()
          .items_center()
          .gap(10)
          .child(
              ui::div()
                  .relative()
                  .flex_none()
                  .w(96)
                  .h(54)
                  .rounded(6)
                  .overflow_hidden()
                  .bg(ui::rgb(0x0A0A0A))
                  .child(ui::img(still.path.string()).object_fit(ui::ObjectFit::cover).absolute().inset(0).size_full()))
          .child(ui::div().flex_1().min_w(0).child(
              ui::text(kit_editor::reference_label(still)).truncate().text_size(12).text_colour(ui::rgb(0xEDEDED))))
          .child(e.kit_button(
              "Remove", fmt::format("kit-reference-remove-{}", name),
              [name](KitEditorView& v) {
                // Tested at the click, since the sheet can close after the row was drawn. The
                // still is named rather than numbered, so an earlier removal can't shift the
                // target.
                if (v.brands.sheet) v.brands.sheet->remove_reference(name);
              },
              host)));
}

}  // namespace

// Rebuilds the section from the kit editor on each draw. Edits don't come back through here: each
// area sends its text to kit_direction_text, and the next draw reads the result.
ui::AnyElement KitEditorView::kit_direction(const kit_editor::KitEditor& sheet, ui::Window& window,
                                            KitEditorHost& host) {
  ui::Div column = ui::div().flex().flex_col().gap(8);
  column.child(small_label(std::string(kDirectionNote)));
  const KitDirection direction = sheet.direction();
  for (const DirectionHeading& heading : kDirectionHeadings) {
    // The heading is more than a label: kit_area uses it as the key of the kept field, to look up
    // the hint and as the section to write. Two equal headings would share one field.
    const std::string title(heading.heading);
    column.child(ui::div()
                     .flex()
                     .flex_row()
                     .items_start()
                     .gap(10)
                     .child(row_label(title))
                     .child(kit_area(title, direction.get(heading.heading), window, host)));
  }

  column.child(group_head("Reference frames").padding_top(8));
  const std::vector<kit_editor::LogoItem> references = sheet.references();
  // The button is drawn only below the limit: with a limit of three, two stills keep it and a
  // third hides it until one is removed.
  if (references.size() < kit_editor::kReferenceLimit) {
    column.child(ui::div().flex().flex_row().child(kit_task_button(
        "Add reference frame…", "kit-reference-add",
        [](KitEditorView& v, KitEditorHost& h) {
          // Only starts the prompt. The path arrives later, for the kit editor open by then, which
          // is why the action takes it as a parameter instead of capturing sheet.
          v.kit_choose_file(
              "Add Reference Frame",
              [](kit_editor::KitEditor& kit, const std::filesystem::path& path) { kit.add_reference(path); }, h);
        },
        host)));
    if (references.empty()) column.child(small_label(std::string(kReferencesNote)));
  }
  for (const kit_editor::LogoItem& still : references) column.child(reference_row(*this, still, host));
  return ui::AnyElement(std::move(column));
}

}  // namespace corvelin::app::kit_editor_view
