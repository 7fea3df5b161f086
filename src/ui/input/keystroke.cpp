/*
 * Reads key strings into keystrokes and writes them back. parse_keystroke checks the encoding,
 * splits the text into a key and the modifier words before it, folds the words into flags, and
 * then fills the key and what it types from the name table or from a single code point. Its
 * helpers return errors as sentences or an empty optional, and no state is kept between calls.
 * Keystroke::text can write "super-", which the parser does not accept, so a keystroke with Super
 * held does not read back.
 */
#include "ui/input/keystroke.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringDecoder>

#include <fmt/format.h>
#include <array>

namespace corvelin::ui {
namespace {

// The error for an unknown key in parse_keystroke spells out the same names by hand, so a change
// here has to be made there too.
constexpr std::array<std::string_view, 12> kKeyNames = {"space", "tab",   "enter", "escape", "backspace", "delete",
                                                        "left",  "right", "up",    "down",   "home",      "end"};

// Key strings come from scripts too: one long word must not make a page-long message.
std::string quoted(std::string_view text) {
  // Counted in UTF-16 units after decoding, not in bytes.
  constexpr qsizetype kLongest = 40;
  const QString whole = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (whole.size() <= kLongest) return fmt::format("\"{}\"", text);
  qsizetype cut = kLongest;
  // A character outside the basic plane takes two units. If its first half is unit 40, the cut
  // moves back to 39, so that no lone half is converted to UTF-8.
  if (whole.at(cut - 1).isHighSurrogate()) --cut;
  return fmt::format("\"{}…\"", whole.left(cut).toStdString());
}

// Setting a flag twice changes nothing, so "cmd-cmd-k" and "ctrl-cmd-k" both equal "cmd-k". The
// comparison is case-sensitive: "Ctrl" is refused. `text` is the whole keystroke and serves only
// the messages.
Result<void, std::string> add_modifier(std::string_view word, Modifiers& modifiers, std::string_view text) {
  if (word == "ctrl" || word == "cmd") {
    modifiers.control = true;
  } else if (word == "alt") {
    modifiers.alt = true;
  } else if (word == "shift") {
    modifiers.shift = true;
  } else if (word.empty()) {
    // Reached for "cmd--z", whose words are "cmd--", and for "--", where the last "-" is the key
    // and the first has no word before it.
    return unexpected(fmt::format("the keystroke {} has an empty word between two \"-\"", quoted(text)));
  } else {
    return unexpected(
        fmt::format("the keystroke {} has {} where a modifier belongs; the modifiers are ctrl, alt, shift and cmd",
                    quoted(text), quoted(word)));
  }
  return {};
}

// A key of one character: a letter in upper case is Shift with its lower-case letter. Characters that
// type nothing visible (controls, white space) are not keys; "space" and the other names stand for them.
std::optional<char32_t> one_character(std::string_view key) {
  const QString text = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
  // Counting code points rather than UTF-16 units lets a character outside the basic plane be a
  // key, while a letter followed by a separate combining mark counts as two and is refused.
  const QList<uint> points = text.toUcs4();
  if (points.size() != 1) return std::nullopt;
  const char32_t point = points.front();
  if (!QChar::isPrint(point) || QChar::isSpace(point)) return std::nullopt;
  return point;
}

std::string utf8(char32_t point) { return QString::fromUcs4(&point, 1).toStdString(); }

}  // namespace

bool is_key_name(std::string_view name) {
  for (std::string_view known : kKeyNames) {
    if (name == known) return true;
  }
  return false;
}

std::string Keystroke::text() const {
  std::string text;
  if (modifiers.control) text += "ctrl-";
  if (modifiers.alt) text += "alt-";
  if (modifiers.shift) text += "shift-";
  if (modifiers.super) text += "super-";
  return text + key;
}

Result<Keystroke, std::string> parse_keystroke(std::string_view text) {
  if (text.empty()) return unexpected(std::string("the keystroke is empty"));
  // QString::fromUtf8 replaces bad bytes instead of failing, so they must be caught before the
  // helpers decode the text. Stateless makes a sequence cut off at the end an error as well. The
  // decoder works lazily: building the QString below is what runs it and sets hasError().
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  (void)QString(decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))));
  if (decoder.hasError()) return unexpected(std::string("the keystroke is not valid UTF-8"));

  // The last word is the key; a "-" at the very end is the key "-" itself.
  std::string_view key;
  std::string_view words;
  if (text.back() == '-') {
    // In "cmd-" the "-" only closes the modifier, so the key is missing. In "cmd--" the second "-"
    // is the key and the words are "cmd-".
    if (text.size() > 1 && text[text.size() - 2] != '-') {
      return unexpected(fmt::format("the keystroke {} ends in \"-\" without a key", quoted(text)));
    }
    key = text.substr(text.size() - 1);
    words = text.size() > 1 ? text.substr(0, text.size() - 1) : std::string_view();
  } else {
    // "alt-shift-cmd-z" splits into the key "z" and the words "alt-shift-cmd-".
    const std::size_t last = text.rfind('-');
    key = last == std::string_view::npos ? text : text.substr(last + 1);
    words = last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
  }

  Keystroke keystroke;
  // `words` is each modifier followed by its "-".
  while (!words.empty()) {
    // The search cannot fail, because `words` is either empty or ends in "-". Both branches above
    // must keep that: with npos, end + 1 wraps to 0 and the loop would not advance.
    const std::size_t end = words.find('-');
    if (auto added = add_modifier(words.substr(0, end), keystroke.modifiers, text); !added) {
      return unexpected(std::move(added).error());
    }
    words.remove_prefix(end + 1);
  }

  if (is_key_name(key)) {
    keystroke.key = std::string(key);
    if (key == "space") keystroke.key_char.emplace(1, ' ');
  } else if (const auto point = one_character(key)) {
    const char32_t lower = QChar::toLower(*point);
    // A character without case leaves Shift alone: "!" is the key "!" with no modifier, not Shift
    // with "1".
    if (lower != *point && QChar::isUpper(*point)) keystroke.modifiers.shift = true;
    keystroke.key = utf8(lower);
    // Shift types a letter in upper case, however the letter was written.
    keystroke.key_char = keystroke.modifiers.shift ? utf8(QChar::toUpper(*point)) : std::string(key);
  } else {
    return unexpected(fmt::format(
        "the keystroke {} ends in {}, which is neither one character nor a key name (space, tab, enter, escape, "
        "backspace, delete, left, right, up, down, home, end)",
        quoted(text), quoted(key)));
  }
  // Cleared last, because both branches above may have set it. Shift alone keeps it, while "cmd-A"
  // ends as Control and Shift with "a" and types nothing.
  const Modifiers& held = keystroke.modifiers;
  if (held.control || held.alt || held.super) keystroke.key_char.reset();
  return keystroke;
}

}  // namespace corvelin::ui
