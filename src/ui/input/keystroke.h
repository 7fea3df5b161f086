#pragma once
// Keystrokes and their notation: words joined by "-", the modifiers first and the key last, as in
// "alt-shift-cmd-z". The modifier words are "ctrl", "alt", "shift" and "cmd"; "cmd" is Control here,
// so "cmd-z" and "ctrl-z" are the same keystroke and key strings written for another keyboard bind
// unchanged. The key is one character as typed ("o", ",", "1", "-") or one of the names "space",
// "tab", "enter", "escape", "backspace", "delete", "left", "right", "up", "down", "home", "end". An
// upper-case letter stands for Shift with its lower-case key.

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace corvelin::ui {

struct Modifiers {
  bool control = false;
  bool alt = false;
  bool shift = false;
  // The Super (logo) key: no binding names it, so a keystroke with it held matches none.
  bool super = false;

  // The modifier that commands use: Control.
  bool secondary() const { return control; }
  bool none() const { return !control && !alt && !shift && !super; }

  friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

struct Keystroke {
  Modifiers modifiers{};
  // The key: one character (a letter in lower case) or one of the key names.
  std::string key{};
  // What pressing it types, when it types something: "A" for Shift and "a", " " for "space"; nothing
  // while Control, Alt or Super is held.
  std::optional<std::string> key_char{};

  // The keystroke in the notation, modifiers in the order ctrl, alt, shift (and "super" when held):
  // "ctrl-shift-z".
  std::string text() const;
  // Whether a binding of `binding` takes this keystroke: the same modifiers and key, whatever it types.
  bool matches(const Keystroke& binding) const { return modifiers == binding.modifiers && key == binding.key; }

  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// Reads a keystroke in the notation; anything else fails with a sentence saying what is wrong.
Result<Keystroke, std::string> parse_keystroke(std::string_view text);

// Whether `name` is one of the key names of the notation.
bool is_key_name(std::string_view name);

}  // namespace corvelin::ui
