#pragma once
// Key strings in the toolkit's notation ("alt-shift-cmd-z") as people read them: in symbols (⌥⇧⌘Z), as
// the settings list and the search show them, or in words (Ctrl+Alt+Shift+Z), as Linux keyboards are
// shown.

#include <string>
#include <string_view>

namespace corvelin::app::shortcuts {

// The last word of the key string is the key, the words before it modifiers ("-" itself is a key, as
// in "cmd--"). Symbols: ⌃ ⌥ ⇧ ⌘ in that order, each once, then the key's symbol, with no separators.
// Words: "Ctrl", "Alt", "Shift" in that order, then the key's word, joined by "+"; "cmd" has no word.
// Named keys become their word or symbol (Esc, ↩, ⌫...); any other key is upper-cased; modifier words
// the notation does not know are dropped. Any text is read: the empty text gives the empty text, and a
// lone word is a key ("cmd" gives CMD).
std::string readable(std::string_view key, bool symbols);

}  // namespace corvelin::app::shortcuts
