/*
 * Registers the editor's actions, binds five command-key shortcuts in the editor's context and
 * makes Quit end the application, stopping at the first error and otherwise handing the caller the
 * Quit handler's subscription.
 */
#include "app/editor/stand_in_keys.h"

#include <vector>

#include "app/editor/actions.h"
#include "ui/core/app.h"
#include "ui/input/keymap.h"
#include "ui/window/app_actions.h"

namespace corvelin::app::editor {

Result<ui::Subscription, std::string> install_stand_in_keys(ui::App& app) {
  if (auto registered = actions::register_all(); !registered) return unexpected(registered.error());
  std::vector<ui::KeyBinding> bindings;
  for (auto made : {ui::KeyBinding::make<actions::Open>("cmd-o", kEditorContext),
                    ui::KeyBinding::make<actions::CloseProject>("cmd-w", kEditorContext),
                    ui::KeyBinding::make<actions::Undo>("cmd-z", kEditorContext),
                    ui::KeyBinding::make<actions::Redo>("cmd-shift-z", kEditorContext),
                    ui::KeyBinding::make<actions::Quit>("cmd-q", kEditorContext)}) {
    // Bindings reach the app only after all five are made, so one that fails leaves none of them
    // bound.
    if (!made) return unexpected(made.error());
    bindings.push_back(std::move(*made));
  }
  ui::bind_keys(app, std::move(bindings));
  // The handler keeps a reference to the app, which must therefore outlive it.
  return ui::on_app_action<actions::Quit>(app, [&app](const actions::Quit&, ui::Window&) { app.quit(); });
}

}  // namespace corvelin::app::editor
