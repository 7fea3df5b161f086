#pragma once
// Script text and its chapters. People edit a script as one text in which a line "---" separates
// chapters; imported text files are split at their own headings, rules, bold lines or numbered lines.
// Bracketed cues such as "[cue: pause]" stay inside the text and are found with cue_markers, which
// reports UTF-8 byte offsets so that word indexes over the same bytes can tell what lies inside a cue.
//
// Lines end at U+000A, U+000B, U+000C, U+000D, U+0085, U+2028 and U+2029, each on its own: "\r\n"
// ends a line and then an empty one. Nothing here looks past the end of a line or splits a UTF-8
// sequence; ill-formed bytes are ordinary characters that are neither white space nor breaks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin::format {

// The kind of a cue, from words in its text.
class CueType {
 public:
  enum Value : std::uint8_t { pause, camera, action, speed, custom };

  // Implicit both ways, so that a CueType reads, compares and switches like its Value.
  constexpr CueType(Value v) : value_(v) {}
  constexpr operator Value() const { return value_; }

  // The text lower-cased (full Unicode), then the first of these that it contains anywhere:
  // "pause"/"wait", "camera"/"cam", "action"/"do", "speed"/"fast"/"slow"; else custom.
  // Words that merely contain a keyword count: "look out the window" holds "do".
  static CueType detect(std::string_view text);

 private:
  Value value_;
};

struct CueMarker {
  std::string text;       // between the colon and the "]", trimmed
  std::size_t start = 0;  // byte offset of the "["
  std::size_t end = 0;    // byte offset just after the "]"
  CueType kind = CueType::custom;

  friend bool operator==(const CueMarker& a, const CueMarker& b) {
    return a.text == b.text && a.start == b.start && a.end == b.end && a.kind == b.kind;
  }
};

// The kinds of line that start a new chapter in `parse`.
enum class ChapterBreak { heading, rule, boldLine, numbered };

// The text without these at either end: U+0009 to U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000 to U+200B (the zero width space included), U+2028, U+2029, U+202F, U+205F, U+3000.
std::string_view trim_whitespaces_and_newlines(std::string_view text);

// The chapters joined with "\n\n---\n\n" between each two.
std::string writer_text(const std::vector<std::string>& chapters);

// The text split at every "\n---\n", each piece trimmed; empty pieces stay, so there is always at
// least one chapter.
std::vector<std::string> writer_chapters(std::string_view text);

// One chapter, the text untouched, when it holds no "\n---\n"; else writer_chapters.
std::vector<std::string> draft_chapters(std::string_view text);

// Splits the text into chapters at the lines of the given kinds (tested in the given order). A
// heading, bold or numbered line begins the next chapter; a rule line is dropped. Chapters are
// trimmed and empty ones dropped; when none remains, the whole text is the one chapter. An empty
// list of kinds gives the trimmed text.
std::vector<std::string> parse(std::string_view text, const std::vector<ChapterBreak>& kinds);

// Every cue of the text in text order. A cue is "[", the letters "cue" in any ASCII case, ":", its
// text and the first "]" on the same line; "[cue:]" is no cue, "[cue: ]" one with empty text.
std::vector<CueMarker> cue_markers(std::string_view text);

// Appends the cues of the one line text[line_start, line_end) (the break excluded) to `cues`.
void cues_in_line(std::string_view text, std::size_t line_start, std::size_t line_end, std::vector<CueMarker>& cues);

}  // namespace corvelin::format
