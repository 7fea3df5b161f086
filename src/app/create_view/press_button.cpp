/*
 * Wraps a press in a click handler that runs on the editor, then gives it to the key panels'
 * marked button together with the editor's marks.
 */
#include "app/create_view/press_button.h"

#include <utility>

#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "ui/core/context.h"
#include "ui/window/window.h"

namespace corvelin::app::key_panels {

ui::Div button(editor::Editor& e, std::string id, std::string label, bool primary, Press press,
               ui::Context<editor::Editor>& cx) {
  return marked_button(
      std::move(id), std::move(label), primary,
      editor::on_editor<ui::ClickEvent>(
          cx.weak_entity(),
          [press = std::move(press)](editor::Editor& ed, ui::Window& window, ui::Context<editor::Editor>& c) {
            window.stop_propagation();
            press(ed, c);
            // Comes after the press, so the redraw shows what the press changed.
            c.notify();
          }),
      e.marks);
}

}  // namespace corvelin::app::key_panels
