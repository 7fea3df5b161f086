// The "Privacy settings" button every online feature offers, and the row that says a service is off.

#include <optional>
#include <string>
#include <utility>

#include "app/controls/named_mark.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/settings_view/settings_pieces.h"
#include "core/online/privacy_switches.h"

namespace corvelin::app::editor {

// The id names both the button and its mark, so two links shown together need different ids.
ui::AnyElement Editor::privacy_link(std::string id, ui::Context<Editor>& cx) {
  // The id is passed on whole here and moved only into the mark below, its last use.
  ui::Div link = settings_view::small_button(id, "Privacy settings").relative();
  link.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [](Editor& ed, ui::Window& window, ui::Context<Editor>& c) {
    // Keeps the click from also reaching the elements around the button, which may have clicks of
    // their own.
    window.stop_propagation();
    ed.open_privacy(c);
  }));
  link.child(controls::named_mark(std::move(id), marks));
  return ui::AnyElement(std::move(link));
}

std::optional<ui::AnyElement> Editor::privacy_off_note(online::Online service, std::string id,
                                                       ui::Context<Editor>& cx) {
  // Asked each time the row is built, so the note goes at the first redraw after the service is
  // turned on. Callers get nothing then, not an empty row.
  if (online::is_on(service)) return std::nullopt;
  ui::Div row = ui::div().flex().flex_row().items_center().gap(8);
  row.child(ui::div()
                .text_size(11.5f)
                .text_colour(ui::rgb(0xA1A1A1))
                .child(ui::text(std::string(online::off_line(service)))));
  row.child(privacy_link(std::move(id), cx));
  return ui::AnyElement(std::move(row));
}

}  // namespace corvelin::app::editor
