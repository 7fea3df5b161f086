/*
 * Connects the editor's actions, keys, Quit and menus to an App. The steps that can fail
 * (registering both sets of actions and turning the table into bindings) come before the first
 * change to the keymap, so an error returns with no key bound.
 */
#include "app/editor/window/install.h"

#include <cstdlib>
#include <utility>

#include <fmt/format.h>

#include "app/editor/actions/actions.h"
#include "app/editor/menus/set_menus.h"
#include "app/shell/shortcuts/key_bindings.h"
#include "core/log/log.h"
#include "ui/core/app.h"
#include "ui/core/subscription.h"
#include "ui/input/keymap.h"
#include "ui/text_input/input_keys.h"
#include "ui/window/app_actions.h"

namespace corvelin::app::editor {
namespace {

// The application's Quit handler, kept for the process's lifetime.
struct QuitHandler {
  ui::Subscription subscription;
};

}  // namespace

Result<void, std::string> install(ui::App& app, std::span<const shortcuts::Shortcut> table) {
  if (auto registered = actions::register_all(); !registered) return unexpected(registered.error());
  if (auto registered = ui::register_text_input_actions(); !registered) return unexpected(registered.error());
  auto bindings = shortcuts::key_bindings(table);
  if (!bindings) return unexpected(std::move(bindings).error());
  ui::bind_keys(app, std::move(*bindings));
  // The fields' own editing keys; the shortcut table's bindings stand aside while a field has focus.
  ui::bind_keys(app, ui::text_input_bindings());
  // Held in a global of the app, because a local subscription would end with this call. The
  // handler keeps a reference to the app, not a copy.
  app.global<QuitHandler>().subscription =
      ui::on_app_action<actions::Quit>(app, [&app](const actions::Quit&, ui::Window&) { app.quit(); });
  // With no undo or redo step to name, both entries start disabled.
  set_menus(std::nullopt, std::nullopt, app);
  return {};
}

void install_or_exit(ui::App& app, std::span<const shortcuts::Shortcut> table) {
  if (auto installed = install(app, table); !installed) {
    log::diagnostic(installed.error());
    std::exit(kBadTableStatus);
  }
}

}  // namespace corvelin::app::editor
