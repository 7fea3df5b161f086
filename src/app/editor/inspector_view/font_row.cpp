// The font row and its pick. The families are read from the font service once, when the pick opens, and
// the list filters them on every frame by the search text; the pick commits only from a picked item or
// Enter, and every other way out (a press elsewhere, Escape, another edit) closes it without a commit.

#include "app/editor/inspector_view/font_row.h"

#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controls/face.h"
#include "app/controls/popovers.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/view_parts.h"
#include "app/inspector/fonts.h"
#include "media/text/font_families.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace inspector_view {
namespace {

using inspector::Field;

// True only while the editor's one inline edit is a font pick and belongs to this very field. Both
// tests matter: the same slot also holds edits that are not font picks, and font_list dereferences
// field_edit and its fonts relying on this answer.
bool picking(const Editor& e, const Field& field) {
  return e.field_edit && e.field_edit->edit.fonts && e.field_edit->edit.field == field;
}

ui::Div font_button(Editor& e, const inspector::Row::Font& row, bool locked, ui::Context<Editor>& cx) {
  const std::string id = row.field.value_mark();
  // A value that is present but empty is drawn in the dimmer grey. An absent value keeps the
  // brighter one; testing for it first also keeps the dereference valid.
  const bool defaulted = row.value && row.value->empty();
  ui::Div button =
      ui::div()
          .id(id)
          .relative()
          .flex()
          .flex_row()
          .items_center()
          .justify_between()
          .padding_left(8)
          .padding_top(6)
          .padding_bottom(6)
          .padding_right(8)
          .rounded(8)
          .border(1)
          .text_size(12.5f)
          .child(ui::div()
                     .min_w(0)
                     .text_colour(ui::rgb(defaulted ? 0xA1A1A1 : 0xEDEDED))
                     .child(ui::text(inspector::fonts::shown(row.value, row.defaults)).truncate()))
          .child(ui::div().flex_none().text_size(10).text_colour(ui::rgb(0x8A8A8A)).child(ui::text("\u25BE")));
  button = controls::face(std::move(button), controls::ControlKind::chip);
  // A locked row gets neither the hand cursor nor the handler, so a press on it cannot open a
  // pick. The handler copies the field and the default because it runs later, when the row it was
  // built from may be gone, and it holds the editor weakly so that a button does not keep it
  // alive.
  if (!locked) {
    button.cursor(ui::CursorStyle::pointing_hand)
        .on_click([weak = cx.weak_entity(), field = row.field, defaults = row.defaults](const ui::ClickEvent&,
                                                                                        ui::Window& w) {
          (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) { ed.start_font_pick(field, defaults, &w, c); });
        });
  }
  return marked(std::move(button), id, e);
}

// Call only when picking() holds for the row's field; font_row checks that before it builds the
// list.
ui::Div font_list(Editor& e, const inspector::Row::Font& row, ui::Context<Editor>& cx) {
  const inspector::FontPick& pick = *e.field_edit->edit.fonts;
  // The search text is kept nowhere but in the input and is read afresh on each build, so the list
  // follows the typing as long as every change asks for a redraw, which start_font_pick arranges.
  const std::string query = *e.field_edit->input.read([](const ui::TextInput& view) { return view.value(); });
  const std::vector<inspector::Choice> choices = inspector::fonts::choices(pick.families, query, pick.defaults);
  const std::string field_id = row.field.id();
  ui::Div list = ui::div()
                     .id(fmt::format("font-list-{}", field_id))
                     .relative()
                     .flex()
                     .flex_col()
                     .max_h(220)
                     .overflow_y_scroll()
                     .padding_top(3)
                     .padding_bottom(3);
  list = controls::popover_surface(std::move(list));
  if (choices.empty()) {
    list.child(ui::div()
                   .padding_y(5)
                   .padding_x(8)
                   .text_size(11.5f)
                   .text_colour(ui::rgb(0x8A8A8A))
                   .child(ui::text("No font by that name. The library's Fonts tab finds more.")));
  }
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const inspector::Choice& choice = choices[i];
    // Compared by key, not by the label shown. With no value no item is current, while an empty
    // value matches a choice whose key is empty.
    const bool current = row.value && *row.value == choice.key;
    ui::StyleRefinement over;
    over.bg(ui::rgb(0x262626));
    ui::Div item = ui::div()
                       .id(fmt::format("font-{}-{}", field_id, i))
                       .relative()
                       .flex()
                       .flex_row()
                       .items_center()
                       .justify_between()
                       .gap(6)
                       .padding_top(4)
                       .padding_bottom(4)
                       .padding_x(8)
                       .text_size(12)
                       .cursor(ui::CursorStyle::pointing_hand)
                       .hover_style(std::move(over))
                       .child(ui::div()
                                  .min_w(0)
                                  .text_colour(ui::rgb(current ? 0xFFFFFF : 0xEDEDED))
                                  .child(ui::text(choice.label).truncate()));
    if (current) item.bg(ui::rgb(0x262626));
    // Here the off flag disables nothing: it only adds the tag on the right, and the press handler
    // below is attached either way.
    if (choice.off) {
      item.child(ui::div().flex_none().text_size(10).text_colour(ui::rgb(0x8A8A8A)).child(ui::text("project")));
    }
    item.on_mouse_down(ui::MouseButton::left, [weak = cx.weak_entity(), family = choice.key](const ui::MouseDownEvent&,
                                                                                             ui::Window& w) {
      // Before the window's own press handler, which would close the pick first.
      w.stop_propagation();
      (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) { ed.finish_font_pick(family, &w, c); });
    });
    // The element id above uses the position in the filtered list, so it shifts as the search
    // narrows; this mark uses the family and stays with it.
    list.child(marked(std::move(item), font_item_mark(row.field, choice.key), e));
  }
  return list;
}

}  // namespace

// "DejaVu Sans" ends up as "DejaVu_Sans" after the field's id. The change cannot be undone: "A B",
// "A:B" and "A_B" share one mark, so use it to find an item, not to recover the family.
std::string font_item_mark(const inspector::Field& field, const std::string& family) {
  std::string value = family;
  for (char& c : value) {
    if (c == ' ' || c == ':') c = '_';
  }
  return fmt::format("font-{}-{}", field.id(), value);
}

ui::AnyElement font_row(Editor& e, const inspector::Row::Font& row, bool locked, ui::Window& window,
                        ui::Context<Editor>& cx) {
  ui::Div column = ui::div().flex().flex_col().gap(4).padding_y(3).w_full().child(
      ui::div().min_w(0).text_size(11.5f).text_colour(ui::rgb(0xA1A1A1)).child(ui::text(row.label).truncate()));
  // The input drawn here is the editor's shared inline input, the same one font_list reads its
  // search text from.
  if (picking(e, row.field)) {
    column.child(e.field_input(window, cx)).child(font_list(e, row, cx));
  } else {
    column.child(font_button(e, row, locked, cx));
  }
  if (locked) column.opacity(0.45f);
  return ui::AnyElement(std::move(column));
}

}  // namespace inspector_view

void Editor::start_font_pick(const inspector::Field& field, const std::string& defaults, ui::Window* window,
                             ui::Context<Editor>& cx) {
  // Has to come first, because field_edit is replaced below and text typed into another open edit
  // would be lost. The panel is looked up afterwards, so the targets come from what is shown once
  // that edit is finished.
  finish_field_edit(true, window, cx);
  OpenProject* open = state.open_project();
  const inspector::Panel* panel = open ? open->inspector.shown() : nullptr;
  // With no project or no panel there is nothing to target: the earlier edit stays finished and no
  // pick opens.
  if (!panel) return;
  ui::Entity<ui::TextInput> input = cx.app().new_entity<ui::TextInput>([](ui::Context<ui::TextInput>&) {
    ui::TextInput view;
    view.set_placeholder("Search fonts");
    return view;
  });
  std::vector<ui::Subscription> events;
  // A change only redraws; the filtering itself happens in font_list.
  events.push_back(cx.subscribe<ui::text_input::Change>(
      input, [](Editor&, const ui::text_input::Change&, ui::Context<Editor>& c) { c.notify(); }));
  events.push_back(cx.subscribe<ui::text_input::PressEnter>(
      input, [](Editor& e, const ui::text_input::PressEnter&, ui::Context<Editor>& c) {
        std::optional<std::string> pick;
        // The edit is checked again when Enter arrives, as the slot may be empty or hold another
        // kind by then. A pick left empty still goes to finish_font_pick, which closes without a
        // commit.
        if (e.field_edit && e.field_edit->edit.fonts) {
          const std::string typed = *e.field_edit->input.read([](const ui::TextInput& view) { return view.value(); });
          pick = inspector::fonts::best(e.field_edit->edit.fonts->families, typed);
        }
        e.finish_font_pick(std::move(pick), e.window.get(), c);
      }));
  // The targets are copied at opening, so a later commit goes to what the panel showed then, even
  // if the selection has moved on.
  inspector::FieldEdit edit{std::nullopt, panel->targets, inspector::FontPick{text::FontFamilies::now(), defaults},
                            field, 0};
  field_edit.emplace(InlineEdit{std::move(edit), input, std::move(events), std::nullopt});
  if (window) {
    (void)input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>& ic) { view.focus(*window, ic); });
  }
  cx.notify();
}

void Editor::finish_font_pick(std::optional<std::string> pick, ui::Window* window, ui::Context<Editor>& cx) {
  if (!field_edit) return;
  // The edit is moved out and the slot emptied before the focus moves and the commit runs, so
  // whatever those two set off finds no open edit to finish a second time.
  InlineEdit edit = std::move(*field_edit);
  field_edit.reset();
  if (window) window->focus(focus);
  // No pick and an empty pick differ: the first only closes, the second commits an empty text.
  if (pick) inspector_commit(edit.edit.field, edit.edit.targets, inspector::FieldInput::text(std::move(*pick)), cx);
  cx.notify();
}

}  // namespace corvelin::app::editor
