#pragma once
// The editor's key bindings, made from the shortcut table once at start-up and handed to the toolkit in
// one call.

#include <span>
#include <string>
#include <vector>

#include "app/shell/shortcuts/shortcut_table.h"
#include "core/result.h"
#include "ui/input/keymap.h"

namespace corvelin::app::shortcuts {

// One binding per row of `editor_rows`, in table order: the row's key string bound to the action the
// editor registered as "corvelin::" + its name, in the scope's key context (none for `everywhere`). The
// recording room's H yields to the script panel ("RecordRoom && !RecordTyping"), and a key that types a
// character (Space, J, H...) yields to a text input or text area that has the keyboard, so typing never
// plays, shuttles or switches tools. Fails with "shortcuts::ALL names an action the editor doesn't bind:
// {}" when no action is registered under a row's name: the editor registers its actions first.
// A test hands in a table of its own.
Result<std::vector<ui::KeyBinding>, std::string> key_bindings(std::span<const Shortcut> table);
Result<std::vector<ui::KeyBinding>, std::string> key_bindings();

}  // namespace corvelin::app::shortcuts
