/*
 * Turns a key string into text for people by cutting it at its dashes: the last word is looked up
 * among the named keys, and the words before it are only checked against the known modifiers. The
 * output follows the modifier table and not the string, so the string's own order and repeats
 * don't show.
 */
#include "app/shell/shortcuts/readable.h"

#include <array>
#include <vector>

#include "core/text/unicode_text.h"

namespace corvelin::app::shortcuts {
namespace {

struct NamedKey {
  std::string_view name;
  std::string_view word;
  std::string_view symbol;
};

constexpr std::array<NamedKey, 12> kNamedKeys{{
    {"up", "Up", "↑"},
    {"down", "Down", "↓"},
    {"left", "Left", "←"},
    {"right", "Right", "→"},
    {"tab", "Tab", "⇥"},
    {"enter", "Enter", "↩"},
    {"delete", "Delete", "⌦"},
    {"backspace", "Backspace", "⌫"},
    {"home", "Home", "Home"},
    {"end", "End", "End"},
    {"space", "Space", "Space"},
    {"escape", "Esc", "Esc"},
}};

struct Modifier {
  std::string_view name;
  std::string_view word;  // empty: no word
  std::string_view symbol;
};

// In the order both forms show them.
constexpr std::array<Modifier, 4> kModifiers{{
    {"ctrl", "Ctrl", "⌃"},
    {"alt", "Alt", "⌥"},
    {"shift", "Shift", "⇧"},
    {"cmd", "", "⌘"},
}};

// Gives at least one piece, an empty one for empty text. The pieces point into the text passed in.
std::vector<std::string_view> split_at_dashes(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t dash = text.find('-'); dash != std::string_view::npos; dash = text.find('-', start)) {
    pieces.push_back(text.substr(start, dash - start));
    start = dash + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

}  // namespace

std::string readable(std::string_view key, bool symbols) {
  // The last word is the key and the words before it modifiers; a minus key keeps the dash that joins it
  // to them ("cmd--" is Command and "-").
  std::string_view last = key;
  std::vector<std::string_view> pieces;
  // Without this branch the lone dash would count as a joiner and leave an empty key.
  if (key == "-") {
    last = key;
  } else if (key.ends_with("--")) {
    last = key.substr(key.size() - 1);
    pieces = split_at_dashes(key.substr(0, key.size() - 2));
  } else if (const std::size_t dash = key.rfind('-'); dash != std::string_view::npos) {
    // "cmd-" leaves an empty key here, so its modifier shows alone.
    last = key.substr(dash + 1);
    pieces = split_at_dashes(key.substr(0, dash));
  }

  std::string key_text;
  bool named = false;
  for (const NamedKey& k : kNamedKeys) {
    if (k.name == last) {
      key_text = std::string(symbols ? k.symbol : k.word);
      named = true;
      break;
    }
  }
  // The match above is exact, so "Tab" lands here and shows as TAB.
  if (!named) key_text = to_upper(last);

  std::string out;
  // "shift-ctrl-shift-x" comes out as ⌃⇧X, since each modifier is asked for once, in table order.
  for (const Modifier& m : kModifiers) {
    bool held = false;
    for (std::string_view piece : pieces) held = held || piece == m.name;
    if (!held) continue;
    if (symbols) {
      out += m.symbol;
    } else if (!m.word.empty()) {
      out += m.word;
      out += '+';
    }
  }
  return out + key_text;
}

}  // namespace corvelin::app::shortcuts
