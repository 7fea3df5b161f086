/*
 * Paints the laid-out transcript, cut to the bounds. The layout gives headings, lines and word x
 * values in its own coordinates, and subtracting the scroll offset brings them into the view.
 * Binary searches find the first heading and line in view, and the loops stop at the bottom edge,
 * so the cost follows what shows and not the transcript's length. The heard label and the scroll
 * bar come last, over the text.
 */
#include "app/transcript_view/reading.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "app/drawing/clock_text.h"
#include "app/transcript/reading_layout.h"
#include "app/transcript/words.h"

namespace corvelin::app::transcript_view {
namespace {

using drawing::hex;

}  // namespace

void paint_reading(drawing::Drawing& d, drawing::Rect bounds, const ReadingState& state) {
  // Without both words and layout nothing is painted, not even the scroll bar.
  if (!state.words || !state.layout) return;
  const transcript::Words& words = *state.words;
  const transcript::ReadingLayout& layout = *state.layout;
  const double x0 = bounds.x;
  const double y0 = bounds.y;
  const double width = bounds.w;
  const double height = bounds.h;
  const double offset = state.offset;
  const double top = offset;
  const double bottom = offset + height;
  const std::size_t count = words.words.size();
  // Words, layout and widths are separate objects that may differ in length, so a missing x or
  // width reads as 0.
  const auto x_of = [&](std::size_t i) { return i < layout.xs.size() ? static_cast<double>(layout.xs[i]) : 0.0; };
  const auto w_of = [&](std::size_t i) {
    return state.widths && i < state.widths->size() ? static_cast<double>((*state.widths)[i]) : 0.0;
  };
  const auto at = [&](double x, double y, double w, double h) { return drawing::Rect{x0 + x, y0 + y, w, h}; };

  d.push_clip(bounds);
  // Relies on headings being in order of y. A heading counts as 30 px tall: at offset 60 one at y
  // 4 is passed over and one at y 58 is kept.
  const auto first_heading =
      std::partition_point(layout.headings.begin(), layout.headings.end(),
                           [&](const transcript::ReadingHeading& h) { return !(h.y + 30 > top); });
  for (auto h = first_heading; h != layout.headings.end() && h->y < bottom; ++h) {
    if (h->take >= words.takes.size()) continue;
    const transcript::Take& take = words.takes[h->take];
    d.text(
        drawing::label(d, take.name ? take.name : std::make_shared<const std::string>(), hex(0xD4D4D4), false, 11.5f),
        {x0 + 12, y0 + h->y + 7 - offset}, 16);
    const drawing::Line time = drawing::label(d, drawing::clock_text(take.start.seconds()), hex(0x8A8A8A), true, 10);
    if (time.ok) d.text(time, {x0 + width - time.width - 14, y0 + h->y + 8 - offset}, 14);
  }

  // The same search with 20 px lines, which must also be in order of y.
  const auto first_line = std::partition_point(layout.lines.begin(), layout.lines.end(),
                                               [&](const transcript::ReadingLine& l) { return !(l.y + 20 > top); });
  for (auto line = first_line; line != layout.lines.end() && line->y < bottom; ++line) {
    const double ly = line->y - offset;
    if (state.selection) {
      const std::size_t r = std::max<std::size_t>(line->first, state.selection->first);
      const std::size_t m = std::min<std::size_t>(line->last, state.selection->second);
      // Overlap of the line with the selection, both ends included. For selection 1 to 4, a line
      // of words 0 to 2 gives 1 to 2, while a line holding only word 5 gives 5 to 4 and no shade.
      if (r <= m) {
        d.quad(drawing::box(at(x_of(r) - 1.8, ly + 1, x_of(m) + w_of(m) - x_of(r) + 3.6, 18), hex(0xE34611, 0.34f), 3));
      }
    }
    for (std::size_t i = line->first; i <= line->last && i < count; ++i) {
      const transcript::Word& word = words.words[i];
      const bool current = state.current == i;
      if (current) d.quad(drawing::box(at(x_of(i) - 2, ly + 1, w_of(i) + 4, 18), hex(0xF0562A, 0.22f), 3));
      d.text(drawing::label(d, word.text, current ? hex(0xFFFFFF) : hex(0xD4D4D4), false, 12),
             {x0 + x_of(i), y0 + ly + 2}, 16);
      if (word.heard) {
        // At least 2 px, so a corrected word without a measured width still gets one dot.
        const double stop = x_of(i) + std::max(w_of(i), 2.0);
        for (double t = x_of(i); t < stop; t += 3) d.quad(drawing::box(at(t, ly + 16, 1.5, 1), hex(0xFFFFFF, 0.45f)));
      }
    }
  }

  if (state.hover && *state.hover < count && words.words[*state.hover].heard) {
    const std::size_t u = *state.hover;
    // Finds the first line that starts after the hovered word; the line before it is the only one
    // that can hold the word.
    const auto after = std::partition_point(layout.lines.begin(), layout.lines.end(),
                                            [&](const transcript::ReadingLine& l) { return l.first <= u; });
    // The begin check must come first, as std::prev of the first line is not valid. The second
    // test drops a word that falls between two lines.
    if (after != layout.lines.begin() && u <= std::prev(after)->last) {
      const transcript::ReadingLine& line = *std::prev(after);
      const std::string text = fmt::format("Heard \u201c{}\u201d", *words.words[u].heard);
      const drawing::Line heard = drawing::label(d, text, hex(0xD4D4D4), false, 11);
      if (heard.ok) {
        // On the right the box ends 12 px before the edge; when the label is too wide for that,
        // the lower limit of 4 wins.
        const double bx = std::max(std::min(x_of(u), width - heard.width - 18), 4.0);
        // In layout coordinates: with offset 80 a line at y 88 would put the label at 66, so it is
        // held at 80, the top of the view.
        const double by = std::max(line.y - 22, top);
        d.quad(drawing::filled(at(bx - 6, by - offset, heard.width + 12, 20), drawing::solid(hex(0x262626)), 4, 1,
                               hex(0x000000, 0.6f)));
        d.text(heard, {x0 + bx, y0 + by + 3 - offset}, 14);
      }
    }
  }

  // Also keeps both divisions below away from zero.
  if (height > 0 && layout.height > height) {
    // The thumb's share of the view: 100 px of a 200 px layout gives 50, while 100 of 10000 gives
    // 1 and is raised to 24.
    const double th = std::max(height * height / layout.height, 24.0);
    // The thumb travels height - th, not height, so at the full offset its end meets the bottom of
    // the view.
    d.quad(drawing::box(at(width - 5, offset / (layout.height - height) * (height - th), 3, th), hex(0xFFFFFF, 0.16f),
                        1.5));
  }
  d.pop_clip();
}

}  // namespace corvelin::app::transcript_view
