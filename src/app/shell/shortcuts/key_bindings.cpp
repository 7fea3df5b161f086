#include "app/shell/shortcuts/key_bindings.h"

#include <fmt/format.h>

#include "app/shell/shortcuts/shortcut_table.h"
#include "ui/input/action.h"
#include "ui/input/keystroke.h"
#include "ui/text_input/input_keys.h"

namespace corvelin::app::shortcuts {
namespace {

// The keystroke types a character: no Control, Alt or Super, and a key that is a character or Space.
bool types(const ui::Keystroke& keystroke) {
  const ui::Modifiers& held = keystroke.modifiers;
  if (held.control || held.alt || held.super) return false;
  return keystroke.key == "space" || !ui::is_key_name(keystroke.key);
}

std::string predicate_of(const Shortcut& row, const ui::Keystroke& keystroke) {
  const std::optional<std::string_view> context = key_context(row.scope);
  if (!context) return {};
  std::string predicate(*context);
  // The script panel takes H while it has the keyboard.
  if (row.action == "HoldBefore" && row.scope == ShortcutScope::record_room) predicate += " && !RecordTyping";
  if (types(keystroke)) {
    predicate += fmt::format(" && !{} && !{}", ui::kTextInputContext, ui::kTextAreaContext);
  }
  return predicate;
}

}  // namespace

Result<std::vector<ui::KeyBinding>, std::string> key_bindings() { return key_bindings(ALL); }

Result<std::vector<ui::KeyBinding>, std::string> key_bindings(std::span<const Shortcut> table) {
  std::vector<ui::KeyBinding> bindings;
  for (const Shortcut* row : editor_rows(table)) {
    const std::string name = fmt::format("corvelin::{}", row->action);
    // By its exact name: an older alias of another action would bind the wrong one.
    const std::optional<ui::ActionInfo> info = ui::find_action(name);
    if (!info || info->name != name) {
      return unexpected(fmt::format("shortcuts::ALL names an action the editor doesn't bind: {}", row->action));
    }
    auto action = ui::build_action(name);
    if (!action) return unexpected(std::move(action).error());
    auto keystroke = ui::parse_keystroke(row->mac);
    if (!keystroke) return unexpected(std::move(keystroke).error());
    auto binding = ui::KeyBinding::make(row->mac, std::move(*action), predicate_of(*row, *keystroke));
    if (!binding) return unexpected(std::move(binding).error());
    bindings.push_back(std::move(*binding));
  }
  return bindings;
}

}  // namespace corvelin::app::shortcuts
