// The builders of the kit sheet's clickable controls: a quiet button, a chip of a one-of-several choice
// and an on/off switch, each recorded under its element id for the driver, each running its callback in
// an update of the editor and redrawing; and Save, which writes the edited kit as its next version.

#include <utility>

#include "app/controls/buttons.h"
#include "app/controls/switches.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/widgets/named_mark.h"
#include "app/kit_editor/brands_actions.h"
#include "app/kit_editor/kit_sheet_rules.h"
#include "api/kits/kit_library.h"
#include "ui/core/context.h"

namespace corvelin::app::editor {
namespace {

ui::AnyElement kit_clickable(Editor& e, ui::Div control, const std::string& id, std::function<void(Editor&)> callback,
                         ui::Context<Editor>& cx) {
  control.on_click(on_editor<ui::ClickEvent>(
      cx.weak_entity(), [callback = std::move(callback)](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
        callback(ed);
        c.notify();
      }));
  return ui::AnyElement(std::move(control).relative().child(named_mark(id, e.marks)));
}

}  // namespace

ui::AnyElement Editor::kit_button(std::string label, std::string id, std::function<void(Editor&)> callback,
                                  ui::Context<Editor>& cx) {
  return kit_clickable(*this, controls::secondary_button(ui::ElementId(id), std::move(label), std::nullopt), id,
                   std::move(callback), cx);
}

ui::AnyElement Editor::kit_chip(std::string label, std::string id, bool selected, std::function<void(Editor&)> callback,
                                ui::Context<Editor>& cx) {
  return kit_clickable(*this, controls::chip(ui::ElementId(id), std::move(label), selected, std::nullopt), id,
                   std::move(callback), cx);
}

ui::AnyElement Editor::kit_switch(std::string id, bool on, std::function<void(Editor&, bool)> callback,
                                  ui::Context<Editor>& cx) {
  return kit_clickable(*this, controls::switch_(ui::ElementId(id), on, std::nullopt), id,
                   [on, callback = std::move(callback)](Editor& ed) { callback(ed, on); }, cx);
}

void Editor::kit_save(ui::Context<Editor>& cx) {
  // A library that can't be opened makes Save do nothing, and say nothing.
  const std::optional<KitLibrary> library = kit_editor::standard_library();
  if (!library) return;
  kit_editor::save_step(brands, *library);
  cx.notify();
}

}  // namespace corvelin::app::editor
