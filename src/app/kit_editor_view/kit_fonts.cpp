// The kit sheet's Fonts section: per role (heading, body, captions) the font in force set in its own face,
// a press on which opens the searchable picker under it, and "Add file…", which copies a font file into
// the kit and sets its family; under the rows, the kit's own font files. The picker's families are read
// once, when it opens.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "app/controls/face.h"
#include "app/controls/named_mark.h"
#include "app/controls/press_guard.h"
#include "app/controls/switches.h"
#include "app/inspector/fonts.h"
#include "app/kit_editor/brands.h"
#include "app/kit_editor/kit_editor.h"
#include "app/kit_editor/kit_section_rules.h"
#include "app/kit_editor_view/kit_editor_view.h"
#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_section_parts.h"
#include "app/kit_editor_view/kit_view.h"
#include "media/text/font_families.h"
#include "ui/elements/text_element.h"
#include "ui/input/platform_input.h"
#include "ui/style/colour.h"
#include "ui/text_input/text_field.h"
#include "ui/window/window.h"

namespace corvelin::app::kit_editor_view {
namespace {

// One row of the section. The role is the key handed to the kit editor and built into element ids
// and marks; the label is only shown.
struct FontRole {
  const char* role;
  const char* label;
};
constexpr FontRole kFontRoles[] = {{"heading", "Heading"}, {"body", "Body"}, {"captions", "Captions"}};

// A press on a role's face: the open picker of that role closes; else a new one opens for the role over
// the families as they are now, and its search field takes the keyboard once the update is over.
void toggle_font_pick(const KitReach& reach, const std::string& role, ui::Window& window) {
  // Carries the focus handle out of the update. It stays empty when the press closed the picker or
  // the view was gone, and then the keyboard focus is left alone.
  std::optional<ui::FocusHandle> to;
  (void)reach.update([&](KitEditorView& v, KitEditorHost& h) {
    // The state holds one picker, so a press on another role's face replaces it: with "heading"
    // open, pressing "body" closes the first and opens the second in one update, while pressing
    // "heading" again just closes it.
    if (v.brands.font_pick && v.brands.font_pick->role == role) {
      v.brands.font_pick.reset();
    } else {
      auto search = std::make_shared<ui::TextField>(false, "");
      search->placeholder = "Search fonts";
      // Taken before the field is moved into the picker below, after which search no longer points
      // to it.
      to = search->focus_handle;
      // The families are read once and shared as constant data, so typing filters the same list
      // until the picker is opened again.
      v.brands.font_pick = kit_editor::FontPick{
          role, std::make_shared<const text::FontFamilies>(text::FontFamilies::now()), std::move(search)};
    }
    h.notify();
  });
  if (to) window.focus(*to);
}

// Draws the open picker: a search field above a scrolling list filtered by its text. A choice
// leaves by one of two ways, Enter through kit_font_pick, which looks for the best match, or a
// press on a row through kit_font_list, which takes that row's key. Both close the picker.
ui::Div font_picker(const kit_editor::FontPick& pick, const std::string& hint, KitEditorHost& host) {
  const KitReach reach = host.reach();
  const std::shared_ptr<ui::TextField> search = pick.search;
  // The handler shares ownership of the field, so the field outlives the picker while a step is
  // still running on it.
  ui::TextFieldElement field(search, [reach, search](const ui::FieldStep& step, ui::Window& window) {
    std::optional<std::string> entered;
    (void)reach.update([&](KitEditorView&, KitEditorHost& h) {
      // The text is copied at Enter, so it can be used in the second update whatever happens to
      // the field. If one step holds several Enters, the last one counts.
      for (const ui::FieldEvent& event : step(*search, window))
        if (std::holds_alternative<ui::text_input::PressEnter>(event)) entered = search->buffer.text();
      // Asked for after every step, not only Enter, since the list is filtered during drawing and
      // would otherwise lag behind the typed text.
      h.notify();
    });
    // Enter picks after the field's own update: picking drops the picker, and the field with it.
    if (entered) (void)reach.update([&](KitEditorView& v, KitEditorHost& h) { v.kit_font_pick(*entered, h); });
  });
  ui::Div search_row = controls::stops_left_presses(
      ui::div()
          .relative()
          .text_size(12)
          .child(controls::named_mark(fmt::format("kit-font-search-{}", pick.role), host.marks()))
          .child(controls::sunken(std::move(field).h(30).border(1).padding_x(8).padding_y(6))));
  ui::Div list = ui::div()
                     .id(ui::ElementId(fmt::format("kit-font-list-{}", pick.role)))
                     .flex()
                     .flex_col()
                     .max_h(200)
                     .overflow_y_scroll()
                     .padding_y(3)
                     .rounded(8)
                     .border(1)
                     .border_colour(ui::rgb(0x2E2E2E))
                     .bg(ui::rgb(0x222222));
  const std::string query = search ? search->buffer.text() : std::string();
  // Without families the list is drawn empty instead of reading through a null pointer.
  const std::vector<inspector::Choice> choices =
      pick.families ? inspector::fonts::choices(*pick.families, query, hint) : std::vector<inspector::Choice>{};
  for (std::size_t i = 0; i < choices.size(); ++i) {
    ui::StyleRefinement over;
    over.bg(ui::rgb(0x262626));
    // The element id uses the row's position, which is distinct within this list, while the mark
    // uses the choice's key, so it follows the font when the filter moves it to another row.
    ui::Div row =
        ui::div()
            .id(ui::ElementId(fmt::format("kit-font-option-{}-{}", pick.role, i)))
            .relative()
            .padding_y(4)
            .padding_x(8)
            .hover_style(std::move(over))
            .cursor(ui::CursorStyle::pointing_hand)
            .child(ui::text(choices[i].label).text_size(12).text_colour(ui::rgb(0xEDEDED)).truncate())
            .child(controls::named_mark(fmt::format("kit-font-{}-{}", pick.role, kit_editor::mark_name(choices[i].key)),
                                        host.marks()));
    // The role and value are the handler's own copies: the choices vector ends with this draw, and
    // kit_font_list drops the picker before it passes the value to the kit editor.
    row.on_mouse_down(ui::MouseButton::left, [reach, role = pick.role, value = choices[i].key](
                                                 const ui::MouseDownEvent&, ui::Window& window) {
      // Keeps the press from the sheet behind the list, so only the row acts on it.
      window.stop_propagation();
      (void)reach.update([&](KitEditorView& v, KitEditorHost& h) { v.kit_font_list(role, value, h); });
    });
    list.child(std::move(row));
  }
  // The left padding of 120 is the 110 px label cell plus the row's gap of 10, which lines the
  // picker up with the face above it.
  return ui::div().flex().flex_col().gap(4).padding_left(120).child(std::move(search_row)).child(std::move(list));
}

}  // namespace

// Draws a row per role from the kit editor's current fonts, and puts the picker under the row
// whose role matches the one in the Brands state.
ui::AnyElement KitEditorView::kit_fonts(const kit_editor::KitEditor& sheet, ui::Window&, KitEditorHost& host) {
  const KitReach reach = host.reach();
  ui::Div column = ui::div().flex().flex_col().gap(8);
  for (const FontRole& entry : kFontRoles) {
    const std::string role = entry.role;
    const std::string font = sheet.font(role);
    const std::string hint = kit_editor::font_hint(role);
    // Decides both the selected look of the face and whether the picker is drawn, so the two can't
    // disagree. With one picker in the state and distinct roles, at most one row is open.
    const bool open = brands.font_pick && brands.font_pick->role == role;
    const std::string face_id = fmt::format("kit-font-{}", role);
    ui::Div face = controls::face(ui::div()
                                      .id(ui::ElementId(face_id))
                                      .flex()
                                      .flex_1()
                                      .min_w(0)
                                      .padding_y(6)
                                      .padding_x(8)
                                      .rounded(8)
                                      .border(1)
                                      .cursor(ui::CursorStyle::pointing_hand)
                                      .child(ui::text(kit_editor::font_value_text(font, role))
                                                 .font_family(kit_editor::font_sample_family(font))
                                                 .text_size(12.5f)
                                                 .text_colour(ui::rgb(0xEDEDED))
                                                 .truncate()),
                                  open ? controls::ControlKind::selected : controls::ControlKind::sunken);
    // The face's press stops here: the sheet behind it would close the picker the click then toggles.
    face = controls::stops_left_presses(std::move(face));
    // The role is captured by value, as the loop's string is gone by the time of the click.
    face.on_click([reach, role](const ui::ClickEvent&, ui::Window& window) { toggle_font_pick(reach, role, window); });
    // Row and picker share one column, so an open picker pushes the later roles down instead of
    // covering them.
    ui::Div block = ui::div().flex().flex_col().gap(4).child(
        ui::div()
            .flex()
            .flex_row()
            .items_center()
            .gap(10)
            .child(row_label(entry.label))
            .child(kit_marked(host, std::move(face), face_id))
            .child(kit_file_button(
                "Add file…", fmt::format("kit-font-file-{}", role), "Add Font",
                [role](kit_editor::KitEditor& k, const std::filesystem::path& path) { k.add_font_file(role, path); },
                host)));
    // The picker may be dereferenced here because open is true only when it exists.
    if (open) block.child(font_picker(*brands.font_pick, hint, host));
    column.child(std::move(block));
  }
  column.child(small_label(kit_editor::font_files_note(sheet.font_files())));
  return ui::AnyElement(std::move(column));
}

}  // namespace corvelin::app::kit_editor_view
