#pragma once
// Every keyboard shortcut of the application, declared once: the bindings, the menu items' titles, the
// settings dialog's Shortcuts list and the readable key texts all come from this table. It is constant
// data; nothing in it is read from files or settings.
//
// Key strings are in the toolkit's keystroke notation ("alt-cmd-z"), where "cmd" is Control on Linux:
// the row's `mac` string is what is bound, and `other` (Control in place of Command) is what a person is
// shown, in words (`key_words`).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin::app::shortcuts {

// Where a shortcut works.
enum class ShortcutScope : std::uint8_t { everywhere, edit_room, record_room, library_rail, settings_dialog };

// The key context the scope's view declares ("Editor"); none for `everywhere`, which is bound globally.
std::optional<std::string_view> key_context(ShortcutScope scope);
// "Everywhere", "Edit room", "Recording room", ...
std::string_view display_name(ShortcutScope scope);

struct Shortcut {
  std::string_view mac;                  // the key string that is bound
  std::string_view other;                // the same with "ctrl" for "cmd", modifiers in their order
  std::optional<std::string_view> menu;  // "Edit › Add Zoom": the menu item doing the same
  std::string_view action;               // the editor action's name, registered as "corvelin::" + it
  std::string_view description;          // one short line for the Shortcuts list
  ShortcutScope scope = ShortcutScope::everywhere;
  bool debug_only = false;  // the action exists in debug builds only: not bound, not found by search
};

// The 56 rows, in the order of the bindings and of search results.
extern const std::array<Shortcut, 56> ALL;

// The rows the editor binds: all but the controls gallery's, in table order; of `ALL` unless given.
std::vector<const Shortcut*> editor_rows(std::span<const Shortcut> table = ALL);

// The title of the menu item performing the action: the menu path after its last " › " for the first row
// of the action; "Edit Room" and "Record Room" for the two room switches, which have menu items but no
// keys; else the empty text.
std::string_view menu_words(std::string_view action);

// What a person is shown for the row's keys: the words of its `other` string ("Ctrl+Alt+Z").
std::string key_words(const Shortcut& row);

}  // namespace corvelin::app::shortcuts
