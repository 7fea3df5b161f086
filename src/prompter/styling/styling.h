#pragma once
// The script's little markup as the reader sees it: headings ("## Intro"), bracketed cues ("[cue: pause]") and
// inline emphasis (**bold**, *italic*, ==highlight==). Styling removes the markup characters from what is shown
// and keeps what they meant as runs of style over the shown text. Styling never fails: markup that does not fit
// stays visible as written.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/prompter/prompter_look.h"
#include "format/script/chapter_parser.h"

namespace corvelin::prompter {

// A run of shown bytes that share all four style values.
struct Span {
  std::uint64_t length = 0;
  std::optional<format::CueType> cue;
  bool bold = false;
  bool italic = false;
  bool highlight = false;

  friend bool operator==(const Span&, const Span&) = default;
};

// Bytes [start, end) of a line's shown text that belong to a cue of one kind.
struct CueRange {
  std::size_t start = 0;
  std::size_t end = 0;
  format::CueType kind = format::CueType::custom;

  friend bool operator==(const CueRange& a, const CueRange& b) {
    return a.start == b.start && a.end == b.end && a.kind == b.kind;
  }
};

// One displayed line.
struct Styled {
  std::string text;            // the source line without its markup characters
  std::vector<Span> spans;     // consecutive runs covering `text` exactly
  std::vector<CueRange> cues;  // neighbouring pieces of one cue kind merged
  // For every byte position of the source line (its size included), the position in `text` of the first shown
  // character at or after it.
  std::vector<std::size_t> offsets;
  std::optional<int> heading;  // level 1 to 6

  friend bool operator==(const Styled&, const Styled&) = default;
};

using Rgb = std::array<double, 3>;

// One entry per line of the chapter: split at every line feed (a text ending in one gives a last empty line),
// one carriage return removed from the end of each piece.
std::vector<Styled> style_chapter(std::string_view text);
Styled style_line(std::string_view line);

// The text-size factor of a heading level; levels outside 1 to 6 count as the nearest.
double heading_size_multiple(int level);

// The colour a cue of this kind is drawn in, channels 0 to 1.
Rgb cue_color(format::CueType kind);

// The reading cue's colour: the look's cue colour text with every "#" at either end removed, read as six hex
// digits; pure red for anything else.
Rgb cue_rgb(const PrompterLook& look);
Rgb cue_rgb(std::string_view hex);

}  // namespace corvelin::prompter
