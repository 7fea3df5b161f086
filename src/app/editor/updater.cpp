// The editor's updater: started in line with the update-check switch, the Updates row's control, and Check for
// Updates from the row, the application menu and the menu-bar item. The decisions are the updater state's;
// these are the editor's ends of them.

#include <utility>

#include "app/controls/buttons.h"
#include "app/controls/named_mark.h"
#include "app/editor/editor.h"
#include "app/editor/menus/set_menus.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/updates_control.h"
#include "app/settings_view/settings_pieces.h"
#include "core/log/log.h"
#include "core/online/privacy_switches.h"
#include "ui/desktop/app_events.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

namespace {

void stderr_line(std::string_view line) { log::plain_line(line); }

bool update_checks_allowed() { return online::check(online::Online::update_checks).has_value(); }

}  // namespace

void Editor::updater_start(ui::Context<Editor>& cx) {
  updater.start(updater::native::read_readiness(), update_checks_allowed(), updater::native_starter(), stderr_line);
  if (const OpenProject* open = state.open_project()) set_menus(open->undo_name, open->redo_name, cx.app());
}

ui::Div updates_control(const updater::Row& row, const std::shared_ptr<controls::NamedMarks>& marks,
                        const std::function<void(ui::Div&)>& attach) {
  const std::string id = "set-ab-updates";
  ui::Div button =
      controls::secondary_button(ui::ElementId(id), "Check for Updates",
                                 row.button_enabled ? std::nullopt : std::optional(controls::ControlState::disabled));
  button.child(controls::named_mark(id, marks));
  if (row.button_enabled && attach) attach(button);
  return ui::div()
      .flex_row()
      .items_center()
      .gap(8)
      .child(settings_view::status_text(row.status, row.green_dot))
      .child(std::move(button));
}

ui::AnyElement Editor::updater_control(ui::Context<Editor>& cx) {
  const ui::WeakEntity<Editor> editor = cx.weak_entity();
  return ui::AnyElement(updates_control(updater.row(update_checks_allowed()), marks, [&](ui::Div& button) {
    button.on_click(on_editor<ui::ClickEvent>(
        editor, [](Editor& e, ui::Window&, ui::Context<Editor>& c) { e.check_for_updates(c); }));
  }));
}

void Editor::check_for_updates(ui::Context<Editor>& cx) {
  const std::optional<std::string> text = updater.check(update_checks_allowed(), stderr_line);
  if (!text) {
    // The framework shows its own window from here on.
    if (!stay_behind) ui::activate(cx.app());
    return;
  }
  if (OpenProject* open = state.open_project()) open->timeline.say(*text, cx.app().dispatcher().now());
  cx.notify();
}

}  // namespace corvelin::app::editor
