#pragma once
// A styled line's spans as the toolkit's text runs: font, colour and highlight background per span.

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "prompter/styling/styling.h"
#include "ui/style/colour.h"
#include "ui/text/font.h"

namespace corvelin::prompter {

struct TextRun {
  std::size_t length = 0;
  ui::FontRequest font;
  ui::Hsla colour;
  std::optional<ui::Hsla> background;  // the highlight

  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// The translucent yellow behind highlighted text.
inline constexpr ui::Hsla kHighlightBackground{0.13333334f, 1.0f, 0.5f, 0.22f};

ui::Hsla opaque(const Rgb& rgb);

// One run per span in order: the base font made bold (700) or italic as the span asks, cue spans in their cue
// colour, other text in `text_colour` (white when none).
std::vector<TextRun> lay_out(const Styled& line, const ui::FontRequest& base, std::optional<Rgb> text_colour);

// The line's cue ranges with their colours.
std::vector<std::pair<CueRange, Rgb>> cue_colours(const Styled& line);

}  // namespace corvelin::prompter
