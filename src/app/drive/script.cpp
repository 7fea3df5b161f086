/*
 * Turns the text of a driver script into a list of typed steps, and turns targets into text for
 * messages. `parse` walks the lines, takes the first word of each and looks it up in the table of
 * `step_words`; the parser found there gets a `Line` and returns a step or an error message. Steps
 * that act at a place hand their target word to `parse_target`, which picks a reader by the word's
 * prefix. Messages travel up as plain strings, and `parse` puts the line number in front. The
 * table is const once built, so nothing carries over from one line to the next but the step list
 * and the line count.
 */
#include "app/drive/script.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include <fmt/format.h>

#include "core/json/number_text.h"
#include "core/params/debug_text.h"
#include "core/text/text_lines.h"
#include "core/text/unicode_text.h"

namespace corvelin::app::drive {
namespace {

using Words = std::span<const std::string_view>;

// A decimal number in the usual form: an optional sign, digits with an optional point, an optional
// exponent. Words for infinity or not-a-number are no numbers here (a target at NaN could be found nowhere).
std::optional<double> parse_float(std::string_view text) {
  // Checks only which characters occur, so "nan" and "inf" stop here before the conversion sees
  // them. Texts such as "" or "1e" pass this check and are left for the conversion to judge.
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
  });
  if (!plain) return std::nullopt;
  return typed_decimal_to_double(text);
}

std::string spaced(std::string_view name) {
  // Works on a copy: the view points into the script, whose text must stay as written for error
  // messages.
  std::string out(name);
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

Result<At, std::string> bad(std::string_view word, std::string_view what) {
  return unexpected(fmt::format("{}: {}", word, what));
}

Result<At, std::string> header(std::string_view word) {
  // The last colon separates name from number, so a name may hold colons itself: "@@a:b:3" is the
  // track "a:b" at x 3.
  const std::size_t colon = word.rfind(':');
  if (colon == std::string_view::npos) return bad(word, "no x");
  const auto x = parse_float(word.substr(colon + 1));
  if (!x) return bad(word, "bad x");
  // The caller has seen "@@", so the colon is at index 2 or later and the length cannot wrap. For
  // "@@Main_camera:30" the colon is at 13, which leaves 11 characters of name.
  return At(target::Header{spaced(word.substr(2, colon - 2)), *x});
}

// Cannot fail: a word whose tail does not read as fractions is an id that happens to contain a
// colon.
At named(std::string_view word) {
  const std::size_t colon = word.rfind(':');
  if (colon != std::string_view::npos) {
    // Unlike track names, ids do not go through `spaced`; their underscores are part of the id.
    const std::string id(word.substr(2, colon - 2));
    const std::string_view after = word.substr(colon + 1);
    // A tail with a comma fails here, as a comma is no number character, and goes on to the split
    // below.
    if (const auto fx = parse_float(after)) return target::NamedAt{id, *fx, std::nullopt};
    if (const std::size_t comma = after.find(','); comma != std::string_view::npos) {
      const auto fx = parse_float(after.substr(0, comma));
      const auto fy = parse_float(after.substr(comma + 1));
      // Both halves must be numbers. With "0.5,x" the second is not, so the result is the plain id
      // with ":0.5,x" still in it.
      if (fx && fy) return target::NamedAt{id, *fx, *fy};
    }
  }
  return target::Named{std::string(word.substr(2))};
}

// Takes the "@" words that `parse_target` has not matched to a longer prefix. "@lane" without a
// colon also lands here and is refused for its missing time.
Result<At, std::string> timed(std::string_view word) {
  const std::size_t colon = word.rfind(':');
  if (colon == std::string_view::npos) return bad(word, "no time");
  const auto t = parse_float(word.substr(colon + 1));
  if (!t) return bad(word, "bad time");
  // The word starts with "@", so the colon is at index 1 or later. "@:1" gives an empty name,
  // which is accepted as a track.
  const std::string_view name = word.substr(1, colon - 1);
  if (name == "ruler") return At(target::Ruler{*t});
  return At(target::Track{spaced(name), *t});
}

Result<At, std::string> window_point(std::string_view word) {
  // The first comma splits the word, so in "1,2,3" the y text is "2,3" and is refused.
  const std::size_t comma = word.find(',');
  if (comma == std::string_view::npos) return bad(word, "not x,y");
  const auto x = parse_float(word.substr(0, comma));
  if (!x) return bad(word, "bad x");
  const auto y = parse_float(word.substr(comma + 1));
  if (!y) return bad(word, "bad y");
  return At(target::Window{*x, *y});
}

// A missing argument reads as an empty word, which the number and target readers refuse with their
// usual messages. The step parsers therefore need no size check before each argument.
std::string_view word_at(Words words, std::size_t index) { return index < words.size() ? words[index] : ""; }

// The bounds check is needed because `subspan` with an offset past the end is undefined behaviour.
Words after(Words words, std::size_t index) { return index < words.size() ? words.subspan(index) : Words(); }

// What a step's line gives its parser: the words (the step word first) and the rest of the line.
struct Line {
  // Both members only borrow: the words live in a vector local to one round of the loop in
  // `parse`. A parser must copy whatever its step keeps.
  Words words;
  std::string_view rest;
};

using StepParser = std::function<Result<Step, std::string>(const Line&)>;

// Builds the parser for a step type whose members are a target and then a `Held`, in that order.
// Modifiers are looked for from word 2 on, after the target.
template <class S>
StepParser pointer_step() {
  return [](const Line& line) -> Result<Step, std::string> {
    auto at = parse_target(word_at(line.words, 1));
    if (!at) return unexpected(std::move(at).error());
    return Step(S{std::move(*at), Held::parse(after(line.words, 2))});
  };
}

// For step types without a `Held`: words after the target are dropped without an error, "cmd" and
// "shift" included.
template <class S>
StepParser plain_pointer_step() {
  return [](const Line& line) -> Result<Step, std::string> {
    auto at = parse_target(word_at(line.words, 1));
    if (!at) return unexpected(std::move(at).error());
    return Step(S{std::move(*at)});
  };
}

// A step of one word argument, refused with `missing` when it is not there.
template <class S>
StepParser word_step(std::string missing) {
  // The message is copied out on each failure, not moved, because the same parser in the table
  // serves later lines too.
  return [missing = std::move(missing)](const Line& line) -> Result<Step, std::string> {
    // The count includes the step word itself, so two words mean one argument.
    if (line.words.size() < 2) return unexpected(missing);
    return Step(S{std::string(line.words[1])});
  };
}

template <class S>
StepParser rest_step() {
  return [](const Line& line) -> Result<Step, std::string> { return Step(S{std::string(line.rest)}); };
}

template <class S>
StepParser bare_step() {
  return [](const Line&) -> Result<Step, std::string> { return Step(S{}); };
}

Result<Step, std::string> wait_step(const Line& line) {
  // Only whole numbers that fit 64 bits pass: "+250" gives 250, while "-1" and "1.5" are refused.
  const auto ms = parse_decimal_u64(word_at(line.words, 1), true);
  if (!ms) return unexpected(std::string("wait needs milliseconds"));
  return Step(step::Wait{*ms});
}

// The distances come before the target in the script, so the target is word 3 and the modifiers
// start at word 4. Arguments are checked from left to right, and the first bad one names the
// error.
Result<Step, std::string> scroll_step(const Line& line) {
  const auto dx = parse_float(word_at(line.words, 1));
  if (!dx) return unexpected(std::string("scroll needs dx"));
  const auto dy = parse_float(word_at(line.words, 2));
  if (!dy) return unexpected(std::string("scroll needs dy"));
  auto at = parse_target(word_at(line.words, 3));
  if (!at) return unexpected(std::move(at).error());
  return Step(step::Scroll{std::move(*at), *dx, *dy, Held::parse(after(line.words, 4))});
}

Result<Step, std::string> resize_step(const Line& line) {
  const auto width = parse_float(word_at(line.words, 1));
  if (!width) return unexpected(std::string("resize needs a width"));
  const auto height = parse_float(word_at(line.words, 2));
  if (!height) return unexpected(std::string("resize needs a height"));
  return Step(step::Resize{*width, *height});
}

Result<Step, std::string> open_url_step(const Line& line) {
  // Keeps the promise that `OpenUrl` holds at least one link.
  if (line.words.size() < 2) return unexpected(std::string("open-url needs a URL"));
  const Words links = after(line.words, 1);
  return Step(step::OpenUrl{std::vector<std::string>(links.begin(), links.end())});
}

// Compares the whole trimmed rest, not the first argument; other text, or none, gives false and
// not an error.
Result<Step, std::string> sharing_step(const Line& line) { return Step(step::Sharing{line.rest == "none"}); }

// An element's id first ("@#id") when the picture is of one element; the file is the rest of the line.
Result<Step, std::string> window_picture_step(const Line& line) {
  step::WindowPicture picture;
  std::string_view path = line.rest;
  if (line.words.size() > 1 && line.words[1].starts_with("@#")) {
    picture.element = std::string(line.words[1].substr(2));
    // The rest begins with the element word, so dropping that word's length leaves the file. From
    // "@#kit-sheet kit sheet.png" 11 characters go, and trimming leaves "kit sheet.png", inner
    // space kept.
    path = trim_whitespace_and_newlines(path.substr(line.words[1].size()));
  }
  // Tested after the element is cut off, so an element without a file is refused as well.
  if (path.empty()) return unexpected(std::string("window-picture needs a file"));
  picture.path = std::string(path);
  return Step(std::move(picture));
}

struct StepWord {
  std::string_view word;
  StepParser parse;
};

// Built on the first call and shared from then on. A new step type needs a row here as well as its
// place in the `Step` variant; row order is free as long as the words differ.
const std::vector<StepWord>& step_words() {
  static const std::vector<StepWord> words = {
      {"wait", wait_step},
      {"echo", rest_step<step::Echo>()},
      {"dump", bare_step<step::Dump>()},
      {"move", pointer_step<step::Move>()},
      {"down", pointer_step<step::Down>()},
      {"drag", pointer_step<step::Drag>()},
      {"up", pointer_step<step::Up>()},
      {"scroll", scroll_step},
      {"key", word_step<step::Key>("key needs a keystroke")},
      {"keydown", word_step<step::KeyDown>("keydown needs a key")},
      {"keyup", word_step<step::KeyUp>("keyup needs a key")},
      {"type", rest_step<step::Type>()},
      {"click", pointer_step<step::Click>()},
      {"dblclick", plain_pointer_step<step::DblClick>()},
      {"until", rest_step<step::Until>()},
      {"expect", rest_step<step::Expect>()},
      {"picture", rest_step<step::Picture>()},
      {"resize", resize_step},
      {"realkey", word_step<step::RealKey>("realkey needs a keystroke")},
      {"realclick", plain_pointer_step<step::RealClick>()},
      {"open-url", open_url_step},
      {"menubar", word_step<step::MenuBar>("menubar needs a row")},
      {"close-window", bare_step<step::CloseWindow>()},
      {"sharing", sharing_step},
      {"update-check-background", bare_step<step::UpdateCheckBackground>()},
      {"wclick", word_step<step::WClick>("wclick needs a control")},
      {"rclick", plain_pointer_step<step::RClick>()},
      {"window-picture", window_picture_step},
  };
  return words;
}

// These overloads must stand above `form`: their arguments are built-in or standard library types,
// so a template finds only the overloads declared before it.
void append_field(std::string& out, double value) { append_debug_double(out, value); }
void append_field(std::string& out, const std::string& text) { append_debug_quoted(out, text); }
void append_field(std::string& out, std::uint64_t value) { out += std::to_string(value); }
// The wrapper keeps an absent value apart from a zero: "None" against "Some(0.0)".
void append_field(std::string& out, const std::optional<double>& value) {
  if (!value) {
    out += "None";
    return;
  }
  out += "Some(";
  append_debug_double(out, *value);
  out += ')';
}

template <class... Fields>
std::string form(std::string_view name, const Fields&... fields) {
  std::string out(name);
  out += '(';
  // The lambda keeps its own `first` flag between calls, hence `mutable`. The comma fold below
  // calls it from left to right, so fields appear in argument order: "Window" with 120 and 40
  // gives "Window(120.0, 40.0)".
  auto field = [&out, first = true](const auto& value) mutable {
    if (!first) out += ", ";
    first = false;
    append_field(out, value);
  };
  (field(fields), ...);
  out += ')';
  return out;
}

}  // namespace

Held Held::parse(std::span<const std::string_view> words) {
  Held held;
  // Flags are only ever switched on, so order and repeats make no difference.
  for (std::string_view word : words) {
    if (word == "cmd") held.command = true;
    if (word == "shift") held.shift = true;
  }
  return held;
}

Result<At, std::string> parse_target(std::string_view word) {
  // Longer prefixes go first: "@@" and "@#" words also start with "@", and `timed` would read them
  // as tracks.
  if (word.starts_with("@@")) return header(word);
  if (word.starts_with("@#")) return named(word);
  // Both prefixes have six characters, so cutting at 6 leaves what follows the colon. That may be
  // empty, as in "@lane:", and is then refused as a bad time.
  if (word.size() > 5) {
    if (word.starts_with("@word:")) {
      const auto n = parse_decimal_u64(word.substr(6), true);
      if (!n) return bad(word, "bad word");
      return At(target::ScriptWord{*n});
    }
    if (word.starts_with("@lane:")) {
      const auto t = parse_float(word.substr(6));
      if (!t) return bad(word, "bad time");
      return At(target::Lane{*t});
    }
  }
  if (word.starts_with("@")) return timed(word);
  return window_point(word);
}

std::string text_form(const At& at) {
  // `std::visit` needs an overload for every alternative of `At`, so a new target type without one
  // does not compile.
  struct Former {
    std::string operator()(const target::Window& w) const { return form("Window", w.x, w.y); }
    std::string operator()(const target::Ruler& r) const { return form("Ruler", r.t); }
    std::string operator()(const target::Track& t) const { return form("Track", t.name, t.t); }
    std::string operator()(const target::Header& h) const { return form("Header", h.name, h.x); }
    std::string operator()(const target::Lane& l) const { return form("Lane", l.t); }
    std::string operator()(const target::ScriptWord& w) const { return form("ScriptWord", w.n); }
    std::string operator()(const target::Named& n) const { return form("Named", n.id); }
    std::string operator()(const target::NamedAt& n) const { return form("NamedAt", n.id, n.fx, n.fy); }
  };
  return std::visit(Former{}, at);
}

Result<std::vector<Step>, std::string> parse(std::string_view script) {
  std::vector<Step> steps;
  std::size_t number = 0;
  for (const std::string_view raw : lines_of(script)) {
    // Counted before any line is skipped, so the number in a message matches the line in the
    // script.
    ++number;
    const std::string_view trimmed = trim_whitespace_and_newlines(raw);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    const std::vector<std::string_view> words = split_at_whitespace(trimmed);
    if (words.empty()) continue;
    const std::string_view word = words.front();
    // Relies on the words being views into `trimmed`, so the pointer difference is an offset. In
    // "echo   hello" the word starts at 0 and ends at 4, and the trimmed rest is "hello".
    const std::size_t word_end = static_cast<std::size_t>(word.data() - trimmed.data()) + word.size();
    const Line line{words, trim_whitespace_and_newlines(trimmed.substr(word_end))};
    const auto& table = step_words();
    const auto known = std::find_if(table.begin(), table.end(), [&](const StepWord& s) { return s.word == word; });
    auto step = known == table.end() ? Result<Step, std::string>(unexpected(fmt::format("unknown step {}", word)))
                                     : known->parse(line);
    // Returning here discards the steps gathered so far, so a caller never gets part of a script.
    if (!step) return unexpected(fmt::format("line {}: {}", number, step.error()));
    steps.push_back(std::move(*step));
  }
  return steps;
}

}  // namespace corvelin::app::drive
