/*
 * Builds the small button and the progress words of the Create view, taking the words from the
 * Generated tab and the look and mark from the shared controls. A click travels through the host's
 * reach to the view.
 */
#include "app/create_view/create_view_parts.h"

#include <utility>

#include "app/controls/buttons.h"
#include "app/controls/named_mark.h"
#include "app/create_view/create_host.h"
#include "app/library_tabs/generate/generate_state.h"
#include "ui/window/window.h"

namespace corvelin::app::create_view {

std::string progress_line(const create::CreateUi& ui) {
  return library_tabs::generate::progress_line(ui.panel.progress);
}

ui::Div button(std::string id, std::string label, bool primary, Press press, CreateHost& host) {
  // The id is copied here because the named mark below takes it by move.
  ui::Div made = controls::small_button(id, std::move(label), primary).relative();
  made.on_click(
      host.reach().on<ui::ClickEvent>([press = std::move(press)](CreateView& v, ui::Window& window, CreateHost& h) {
        window.stop_propagation();
        press(v, h);
        h.notify();
      }));
  made.child(controls::named_mark(std::move(id), host.marks()));
  return made;
}

}  // namespace corvelin::app::create_view
