// The builders of the kit sheet's clickable controls: a quiet button, a chip of a one-of-several choice
// and an on/off switch, each recorded under its element id for the driver, each running its callback in
// an update of the editor and redrawing; and Save, which writes the edited kit as its next version.

#include <utility>

#include "api/kits/kit_library.h"
#include "app/controls/buttons.h"
#include "app/controls/named_mark.h"
#include "app/controls/switches.h"
#include "app/kit_editor/brands_actions.h"
#include "app/kit_editor/kit_sheet_rules.h"
#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_view.h"

namespace corvelin::app::kit_editor_view {
namespace {

ui::AnyElement kit_clickable(ui::Div control, const std::string& id, std::function<void(KitEditorView&)> callback,
                             KitEditorHost& host) {
  control.on_click(host.reach().on<ui::ClickEvent>(
      [callback = std::move(callback)](KitEditorView& v, ui::Window&, KitEditorHost& h) {
        callback(v);
        h.notify();
      }));
  return ui::AnyElement(std::move(control).relative().child(controls::named_mark(id, host.marks())));
}

}  // namespace

ui::AnyElement KitEditorView::kit_button(std::string label, std::string id,
                                         std::function<void(KitEditorView&)> callback, KitEditorHost& host) {
  return kit_clickable(controls::secondary_button(ui::ElementId(id), std::move(label), std::nullopt), id,
                       std::move(callback), host);
}

ui::AnyElement KitEditorView::kit_chip(std::string label, std::string id, bool selected,
                                       std::function<void(KitEditorView&)> callback, KitEditorHost& host) {
  return kit_clickable(controls::chip(ui::ElementId(id), std::move(label), selected, std::nullopt), id,
                       std::move(callback), host);
}

ui::AnyElement KitEditorView::kit_switch(std::string id, bool on, std::function<void(KitEditorView&, bool)> callback,
                                         KitEditorHost& host) {
  return kit_clickable(
      controls::switch_(ui::ElementId(id), on, std::nullopt), id,
      [on, callback = std::move(callback)](KitEditorView& v) { callback(v, on); }, host);
}

void KitEditorView::kit_save(KitEditorHost& host) {
  // A library that can't be opened makes Save do nothing, and say nothing.
  const std::optional<KitLibrary> library = kit_editor::standard_library();
  if (!library) return;
  kit_editor::save_step(brands, *library);
  host.notify();
}

}  // namespace corvelin::app::kit_editor_view
