/*
 * Maps the style flags of a line onto toolkit fonts and colours. Spans carry byte lengths but no
 * positions, so the runs must stay in span order to land on the right text.
 */
#include "prompter/styling/lay_out.h"

namespace corvelin::prompter {

ui::Hsla opaque(const Rgb& rgb) {
  return ui::to_hsla(ui::Rgba{static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2]), 1});
}

std::vector<TextRun> lay_out(const Styled& line, const ui::FontRequest& base, std::optional<Rgb> text_colour) {
  const ui::Hsla plain = opaque(text_colour.value_or(Rgb{1, 1, 1}));
  std::vector<TextRun> runs;
  runs.reserve(line.spans.size());
  for (const Span& span : line.spans) {
    TextRun run;
    run.length = static_cast<std::size_t>(span.length);
    run.font = base;
    if (span.bold) run.font.weight = 700;
    if (span.italic) run.font.style = ui::FontStyle::italic;
    // A cue's own colour wins over `text_colour`, which reaches only the spans without a cue.
    run.colour = span.cue ? opaque(cue_color(*span.cue)) : plain;
    // Without a highlight the background stays empty, so nothing is painted behind the run.
    if (span.highlight) run.background = kHighlightBackground;
    runs.push_back(std::move(run));
  }
  return runs;
}

std::vector<std::pair<CueRange, Rgb>> cue_colours(const Styled& line) {
  std::vector<std::pair<CueRange, Rgb>> out;
  out.reserve(line.cues.size());
  for (const CueRange& cue : line.cues) out.emplace_back(cue, cue_color(cue.kind));
  return out;
}

}  // namespace corvelin::prompter
