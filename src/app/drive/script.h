#pragma once
// Driver scripts (--drive): plain text, one step a line, that the runner plays against the main window
// so the application can be exercised and filmed with nobody at the keyboard.
//
//   # comment lines and blank lines are skipped, but counted in line numbers
//   expect Nimbrello
//   click @#library-entry-0
//   key cmd-z
//   type hello world
//
// A line is trimmed and split at runs of white space; its first word names the step, exactly and in
// lower case. Arguments are words at fixed places (words after the last are ignored, except the
// modifier words "cmd" and "shift" of pointer steps) or the rest of the line, trimmed. The first bad line
// ends the parse with "line {n}: {message}" and no steps.
//
// Where a pointer step acts is its target word:
//   x,y              a point of the window, from its top-left corner          Window(x, y)
//   @#id             the centre of an element registered under the id         Named(id)
//   @#id:fx[,fy]     a point inside it, as fractions of its width and height  NamedAt(id, fx, fy)
//   @ruler:t         the timeline's time ruler at t seconds                   Ruler(t)
//   @Track_name:t    the middle of that track's row at t seconds              Track(name, t)
//   @@Track_name:x   the middle of that track's row at window x               Header(name, x)
//   @lane:t          the lane row at t seconds                                Lane(t)
//   @word:n          the n-th word of the transcript, from 0                  ScriptWord(n)
// Track names write "_" for each space.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"

namespace corvelin::app::drive {

// The modifier keys a pointer step carries.
struct Held {
  bool command = false;
  bool shift = false;

  // Set by a word that is exactly "cmd" or "shift", wherever it stands; other words are ignored.
  static Held parse(std::span<const std::string_view> words);

  friend bool operator==(const Held&, const Held&) = default;
};

namespace target {

struct Window {
  double x = 0;
  double y = 0;
  friend bool operator==(const Window&, const Window&) = default;
};
struct Ruler {
  double t = 0;
  friend bool operator==(const Ruler&, const Ruler&) = default;
};
struct Track {
  std::string name;
  double t = 0;
  friend bool operator==(const Track&, const Track&) = default;
};
struct Header {
  std::string name;
  double x = 0;
  friend bool operator==(const Header&, const Header&) = default;
};
struct Lane {
  double t = 0;
  friend bool operator==(const Lane&, const Lane&) = default;
};
struct ScriptWord {
  std::uint64_t n = 0;
  friend bool operator==(const ScriptWord&, const ScriptWord&) = default;
};
struct Named {
  std::string id;
  friend bool operator==(const Named&, const Named&) = default;
};
struct NamedAt {
  std::string id;
  double fx = 0;
  std::optional<double> fy;  // none: half way down
  friend bool operator==(const NamedAt&, const NamedAt&) = default;
};

}  // namespace target

using At = std::variant<target::Window, target::Ruler, target::Track, target::Header, target::Lane, target::ScriptWord,
                        target::Named, target::NamedAt>;

// A target word read by the rules above. The error names the word as written: "{word}: not x,y",
// "bad x", "bad y", "no x", "no time", "bad time" or "bad word".
Result<At, std::string> parse_target(std::string_view word);

// How messages show a target: "Window(120.0, 40.0)", "Track(\"Main camera\", 4.5)", "ScriptWord(3)",
// "NamedAt(\"save\", 0.5, Some(0.2))", "NamedAt(\"save\", 0.5, None)".
std::string text_form(const At& at);

namespace step {

struct Wait {
  std::uint64_t milliseconds = 0;
  friend bool operator==(const Wait&, const Wait&) = default;
};
struct Echo {
  std::string text;
  friend bool operator==(const Echo&, const Echo&) = default;
};
struct Dump {
  friend bool operator==(const Dump&, const Dump&) = default;
};
struct Move {
  At at;
  Held held;
  friend bool operator==(const Move&, const Move&) = default;
};
struct Down {
  At at;
  Held held;
  friend bool operator==(const Down&, const Down&) = default;
};
struct Drag {
  At at;
  Held held;
  friend bool operator==(const Drag&, const Drag&) = default;
};
struct Up {
  At at;
  Held held;
  friend bool operator==(const Up&, const Up&) = default;
};
struct Scroll {
  At at;
  double dx = 0;  // pixels
  double dy = 0;
  Held held;
  friend bool operator==(const Scroll&, const Scroll&) = default;
};
struct Key {
  std::string keystroke;
  friend bool operator==(const Key&, const Key&) = default;
};
struct KeyDown {
  std::string key;
  friend bool operator==(const KeyDown&, const KeyDown&) = default;
};
struct KeyUp {
  std::string key;
  friend bool operator==(const KeyUp&, const KeyUp&) = default;
};
struct Type {
  std::string text;
  friend bool operator==(const Type&, const Type&) = default;
};
struct Click {
  At at;
  Held held;
  friend bool operator==(const Click&, const Click&) = default;
};
struct DblClick {
  At at;
  friend bool operator==(const DblClick&, const DblClick&) = default;
};
struct Until {
  std::string path;
  friend bool operator==(const Until&, const Until&) = default;
};
struct Expect {
  std::string text;
  friend bool operator==(const Expect&, const Expect&) = default;
};
struct Picture {
  std::string path;
  friend bool operator==(const Picture&, const Picture&) = default;
};
struct Resize {
  double width = 0;  // window points
  double height = 0;
  friend bool operator==(const Resize&, const Resize&) = default;
};
struct RealKey {
  std::string keystroke;
  friend bool operator==(const RealKey&, const RealKey&) = default;
};
struct RealClick {
  At at;
  friend bool operator==(const RealClick&, const RealClick&) = default;
};
struct OpenUrl {
  std::vector<std::string> links;  // at least one
  friend bool operator==(const OpenUrl&, const OpenUrl&) = default;
};
struct MenuBar {
  std::string row;
  friend bool operator==(const MenuBar&, const MenuBar&) = default;
};
struct CloseWindow {
  friend bool operator==(const CloseWindow&, const CloseWindow&) = default;
};
struct Sharing {
  bool none = false;  // else read-only
  friend bool operator==(const Sharing&, const Sharing&) = default;
};
struct UpdateCheckBackground {
  friend bool operator==(const UpdateCheckBackground&, const UpdateCheckBackground&) = default;
};
struct WClick {
  std::string control;
  friend bool operator==(const WClick&, const WClick&) = default;
};
struct RClick {
  At at;
  friend bool operator==(const RClick&, const RClick&) = default;
};
// The main window as it draws now, or the rectangle of one named element of it, saved as PNG.
struct WindowPicture {
  std::string path;
  std::optional<std::string> element;  // a named element's id; none: the whole window
  friend bool operator==(const WindowPicture&, const WindowPicture&) = default;
};

}  // namespace step

// One step, by its word: wait, echo, dump, move, down, drag, up, scroll, key, keydown, keyup, type,
// click, dblclick, until, expect, picture, resize, realkey, realclick, open-url, menubar, close-window,
// sharing, update-check-background, wclick, rclick, window-picture.
//
// `picture` saves the viewer's picture; `window-picture [@#id] <file>` saves what the main window shows, or the
// part of it the named element covers, drawn now as the window draws itself.
using Step = std::variant<step::Wait, step::Echo, step::Dump, step::Move, step::Down, step::Drag, step::Up,
                          step::Scroll, step::Key, step::KeyDown, step::KeyUp, step::Type, step::Click, step::DblClick,
                          step::Until, step::Expect, step::Picture, step::Resize, step::RealKey, step::RealClick,
                          step::OpenUrl, step::MenuBar, step::CloseWindow, step::Sharing, step::UpdateCheckBackground,
                          step::WClick, step::RClick, step::WindowPicture>;

// The steps in script order, or the first error as "line {n}: {message}". Never fails otherwise, whatever
// the bytes: keystrokes, paths and links are taken as written and judged when the step runs.
Result<std::vector<Step>, std::string> parse(std::string_view script);

}  // namespace corvelin::app::drive
