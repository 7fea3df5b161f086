/*
 * Splits script text into chapters, joins chapters back into one text and finds bracketed cues.
 * The writer functions work on a fixed separator, while parse walks the lines, tests each trimmed
 * line against the wanted kinds and closes a chapter at every match. Cue search walks lines the
 * same way and classifies each cue's text by keywords. Nothing is kept between calls, and helpers
 * pass views into the caller's bytes, so that text must outlive them.
 */
#include "format/script/chapter_parser.h"

#include "core/json/utf8.h"
#include "core/text/unicode_text.h"

namespace corvelin::format {

namespace {

constexpr std::string_view kSeparator = "\n---\n";
// Holds kSeparator with one more newline on each side. Splitting "A\n\n---\n\nB" leaves "A\n" and
// "\nB", and trimming removes the rest, so chapters without outer white space survive a round trip
// unless they contain the separator themselves.
constexpr std::string_view kJoiner = "\n\n---\n\n";

// The set that trims chapters and names. Unlike the White_Space property it holds U+200B, so a
// chapter pasted with zero width spaces around it comes out clean.
bool is_trimmed_space_or_newline(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The same without line breaks: what trims one line.
bool is_whitespace_set(char32_t c) {
  return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool is_ascii_white_space(char32_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20; }

// Scans forward once, noting where the first kept character starts and the last one ends: " a b "
// gives 1 and 4, hence "a b". The result is a view into `text`, empty when every character is in
// the set.
std::string_view trim_by(std::string_view text, bool (*in_set)(char32_t)) {
  std::size_t first = std::string_view::npos, last_end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    if (!in_set(utf8::decode_next(text, i))) {
      if (first == std::string_view::npos) first = at;
      last_end = i;
    }
  }
  if (first == std::string_view::npos) return text.substr(0, 0);
  return text.substr(first, last_end - first);
}

// Calls f(start, end) for every line, the break excluded; the text after the last break is a line
// too, also when it is empty.
template <class F>
void for_each_line(std::string_view text, F&& f) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    // decode_next moves `i` past the character, so `at` is where the break begins and `i` where
    // the next line starts. "a\r\nb" yields (0,1), (2,2) and (3,4).
    if (is_line_break(utf8::decode_next(text, i))) {
      f(start, at);
      start = i;
    }
  }
  f(start, text.size());
}

std::size_t count_characters(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) utf8::decode_next(text, i);
  return count;
}

bool is_rule_text(std::string_view t) { return t == "---" || t == "***" || t == "___"; }

// Wants one or more numerals, a dot and then white space. "12" runs out of characters, "3." has
// nothing after the dot, and "1.5 Intro" has a digit there, so none of them match.
bool is_numbered(std::string_view t) {
  std::size_t i = 0;
  std::size_t numerals = 0;
  while (i < t.size()) {
    const char32_t c = utf8::decode_next(t, i);
    if (has_numeric_value(c)) {
      ++numerals;
      continue;
    }
    if (numerals == 0 || c != U'.' || i >= t.size()) return false;
    const char32_t after = utf8::decode_next(t, i);
    return is_ascii_white_space(after) || is_white_space(after);
  }
  return false;
}

// `t` must already be trimmed. A bare "## " therefore arrives as "##" and is no heading.
bool holds(ChapterBreak kind, std::string_view t) {
  switch (kind) {
    case ChapterBreak::heading: return t.size() >= 3 && t.starts_with("##") && t[2] == ' ';
    case ChapterBreak::rule: return is_rule_text(t);
    // Both ends may match the same asterisks, as in "***", so more than four characters are
    // required: that leaves at least one between the two pairs.
    case ChapterBreak::boldLine:
      return t.size() >= 2 && t.starts_with("**") && t.ends_with("**") && count_characters(t) > 4;
    case ChapterBreak::numbered: return is_numbered(t);
  }
  return false;
}

// `i` must not exceed the line's size, or the unsigned subtraction wraps. The length test comes
// first and guards all the indexed reads after it.
bool is_cue_opening(std::string_view line, std::size_t i) {
  auto is = [&](std::size_t k, char lower) { return line[k] == lower || line[k] == lower - 'a' + 'A'; };
  return line.size() - i >= 5 && line[i] == '[' && is(i + 1, 'c') && is(i + 2, 'u') && is(i + 3, 'e') &&
         line[i + 4] == ':';
}

}  // namespace

CueType CueType::detect(std::string_view text) {
  const std::string lower = to_lower(text);
  const auto has = [&](std::string_view word) { return lower.find(word) != std::string::npos; };
  // The order of these tests decides mixed texts: "wait for the camera" is a pause, and "Slow
  // down" is an action because "do" is tried before "slow".
  if (has("pause") || has("wait")) return pause;
  if (has("camera") || has("cam")) return camera;
  if (has("action") || has("do")) return action;
  if (has("speed") || has("fast") || has("slow")) return speed;
  return custom;
}

std::string_view trim_whitespaces_and_newlines(std::string_view text) {
  return trim_by(text, is_trimmed_space_or_newline);
}

std::string writer_text(const std::vector<std::string>& chapters) {
  std::string out;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    if (i > 0) out += kJoiner;
    out += chapters[i];
  }
  return out;
}

std::vector<std::string> writer_chapters(std::string_view text) {
  std::vector<std::string> chapters;
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = text.find(kSeparator, pos);
    const std::size_t end = hit == std::string_view::npos ? text.size() : hit;
    chapters.emplace_back(trim_whitespaces_and_newlines(text.substr(pos, end - pos)));
    if (hit == std::string_view::npos) return chapters;
    // The search resumes after the separator's last newline, which is then used up:
    // "a\n---\n---\nb" gives "a" and "---\nb", not three chapters.
    pos = hit + kSeparator.size();
  }
}

std::vector<std::string> draft_chapters(std::string_view text) {
  // Checked first because writer_chapters would trim even a text that has no separator.
  if (text.find(kSeparator) == std::string_view::npos) return {std::string(text)};
  return writer_chapters(text);
}

std::vector<std::string> parse(std::string_view text, const std::vector<ChapterBreak>& kinds) {
  if (text.empty()) return {std::string()};
  if (kinds.empty()) return {std::string(trim_whitespaces_and_newlines(text))};

  std::vector<std::string> chapters;
  std::vector<std::string_view> lines;
  // Joins the collected lines with "\n", whatever break stood between them in the text, then
  // empties the list for the next chapter. `trimmed` views the local `joined`, so it is copied
  // into `chapters` before that goes away.
  const auto close_chapter = [&] {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) joined += '\n';
      joined += lines[i];
    }
    lines.clear();
    const std::string_view trimmed = trim_whitespaces_and_newlines(joined);
    if (!trimmed.empty()) chapters.emplace_back(trimmed);
  };

  for_each_line(text, [&](std::size_t start, std::size_t end) {
    const std::string_view line = text.substr(start, end - start);
    // Trimmed for the tests only; the line is stored as written, so indentation inside a chapter
    // stays.
    const std::string_view t = trim_by(line, is_whitespace_set);
    bool matched = false;
    for (ChapterBreak kind : kinds) {
      if (holds(kind, t)) {
        matched = true;
        break;
      }
    }
    if (matched) {
      // Closing comes before the push, so a heading lands in the chapter it opens, not in the one
      // it ends.
      close_chapter();
      // Testing the text is enough, as rule texts match no other kind: "***" is too short for a
      // bold line.
      if (!is_rule_text(t)) lines.push_back(line);
    } else {
      lines.push_back(line);
    }
  });
  // The last chapter has no following break line to close it.
  close_chapter();

  if (chapters.empty()) return {std::string(text)};
  return chapters;
}

void cues_in_line(std::string_view text, std::size_t line_start, std::size_t line_end, std::vector<CueMarker>& cues) {
  // Clamping the end and refusing empty or reversed ranges also keeps substr from throwing on a
  // start beyond the text.
  if (line_end > text.size()) line_end = text.size();
  if (line_start >= line_end) return;
  // Offsets below are within the line; nothing past its end is ever read.
  const std::string_view line = text.substr(line_start, line_end - line_start);
  std::size_t i = 0;
  while (i < line.size()) {
    if (!is_cue_opening(line, i)) {
      ++i;  // "[" is ASCII, so stepping by bytes never lands a match inside a sequence
      continue;
    }
    const std::size_t after_colon = i + 5;
    std::size_t body = after_colon;
    while (body < line.size()) {
      // Decodes on a copy, so `body` stays on the first character that is not white space.
      std::size_t next = body;
      if (!is_white_space(utf8::decode_next(line, next))) break;
      body = next;
    }
    const std::size_t close = line.find(']', body);
    // Any later opening lies at or after `body` (the skipped stretch holds no "["), so it would find
    // no "]" either: the line is done. This keeps a long line of unclosed cues linear.
    if (close == std::string_view::npos) return;
    // Only a "]" directly after the colon is refused. In "[cue: ]" the colon's end is 5 and the
    // "]" is at 6, so it passes with empty text.
    if (close == after_colon) {
      ++i;
      continue;
    }
    std::string cue_text(trim_by(line.substr(body, close - body), is_whitespace_set));
    // Must run before the next statement moves `cue_text` away.
    const CueType kind = CueType::detect(cue_text);
    // Adding line_start turns line offsets into text offsets: a line at 4 with its "]" at 11 gives
    // a cue from 4 to 16.
    cues.push_back(CueMarker{std::move(cue_text), line_start + i, line_start + close + 1, kind});
    // Continues after the "]", so an opening inside a cue's text makes no cue of its own.
    i = close + 1;
  }
}

std::vector<CueMarker> cue_markers(std::string_view text) {
  std::vector<CueMarker> cues;
  for_each_line(text, [&](std::size_t start, std::size_t end) { cues_in_line(text, start, end, cues); });
  return cues;
}

}  // namespace corvelin::format
