/*
 * Turns a pane and a viewport into a LaneRow of plain positions, then draws such a row. make picks
 * the words that fit at the zoom, keeps that choice in the pane's lane cache, and converts the
 * times in view to x values measured from the surface's left edge. paint_lane_row needs only the
 * row: it adds the origin and paints back to front, so later items cover earlier ones.
 */
#include "app/transcript_view/lane_row.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "app/timeline/geometry.h"
#include "app/transcript/pane.h"
#include "app/transcript/status.h"

namespace corvelin::app::transcript_view {
namespace {

using drawing::hex;

// Missing widths count as 0, so a word that has not been measured still gets a place.
float width_of(const std::shared_ptr<const std::vector<float>>& widths, std::size_t i) {
  return widths && i < widths->size() ? (*widths)[i] : 0.0f;
}

// Heard “{}”, with the recogniser's text.
std::string heard_text(const std::string& heard) { return fmt::format("Heard \u201c{}\u201d", heard); }

}  // namespace

LaneRow LaneRow::make(transcript::TranscriptPane& pane, const timeline::Viewport& viewport,
                      const std::optional<transcript::Note>& note, Timings timings) {
  LaneRow row;
  row.timings = std::move(timings);
  if (note) row.note = note->text();
  if (!pane.words) return row;
  const transcript::Words& words = *pane.words;
  const double pps = viewport.pps();
  const double start = viewport.start();
  const double end = viewport.end();
  const auto x_of = [&](double seconds) { return pps * (seconds - start); };
  const auto start_of = [&](std::size_t i) { return i < words.starts.size() ? words.starts[i] : 0.0; };

  transcript::LaneWords& lane = pane.lane;
  // The zoom is compared by its bits, so even a NaN equals itself here and does not force a
  // rebuild at every paint.
  if (!lane.valid || lane.generation != pane.generation ||
      std::bit_cast<std::uint64_t>(lane.pps) != std::bit_cast<std::uint64_t>(pps)) {
    lane.valid = true;
    lane.generation = pane.generation;
    lane.pps = pps;
    lane.words.clear();
    double next = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < words.words.size(); ++i) {
      // Leaves out the view's start, so scrolling cannot change which words are chosen.
      const double x = pps * start_of(i);
      if (x >= next) {
        lane.words.push_back(static_cast<std::uint32_t>(i));
        // Widths are measured at 12 px and the band draws at 10, hence 5/6, plus a 6 px gap. A 24
        // px word at x 100 takes 20 px, so the next word needs x 126 or more.
        next = x + width_of(pane.widths, i) * 5.0 / 6.0 + 6;
      }
    }
  }

  for (const std::uint32_t i : lane.visible(words, start, end)) {
    // The cached indexes may outlast the words they were made from, so one past the end is
    // skipped.
    if (i >= words.words.size()) continue;
    const transcript::Word& word = words.words[i];
    LaneWord placed;
    if (word.heard) placed.fixed = width_of(pane.widths, i) * 5.0 / 6.0;
    placed.text = word.text;
    placed.x = x_of(start_of(i));
    placed.current = pane.current == i;
    row.words.push_back(std::move(placed));
  }
  // Both ends are checked before use, so a selection that does not fit the present words is not
  // shaded.
  if (pane.selection && pane.selection->first < words.words.size() && pane.selection->second < words.words.size()) {
    row.selection =
        std::pair{x_of(start_of(pane.selection->first)), x_of(words.words[pane.selection->second].end.seconds())};
  }
  for (const TimeRange& range : words.untranscribed) {
    const double from = range.start.seconds();
    const double to = range.end().seconds();
    // Spans that reach past an edge are kept whole, with an x below 0 or beyond the width; the
    // painter cuts them.
    if (to < start || from > end) continue;
    row.untranscribed.emplace_back(x_of(from), x_of(to));
  }
  if (pane.hover.state == transcript::HoverState::band && pane.hover.word < words.words.size()) {
    const transcript::Word& word = words.words[pane.hover.word];
    if (word.heard) row.heard = std::pair{x_of(start_of(pane.hover.word)), heard_text(*word.heard)};
  }
  return row;
}

void paint_lane_row(drawing::Drawing& d, const LaneRow& row, double x0, double y0, double width) {
  const auto began = std::chrono::steady_clock::now();
  const auto at = [&](double x, double y, double w, double h) { return drawing::Rect{x0 + x, y0 + y, w, h}; };
  d.quad(drawing::box(at(0, 54, width, 30), hex(0x0A0A0A)));
  d.quad(drawing::box(at(0, 83, width, 1), hex(0xFFFFFF, 0.024f)));
  d.push_clip(at(0, 54, width, 30));
  for (const auto& [a, b] : row.untranscribed) {
    const double left = std::max(a, 0.0);
    const double right = std::min(b, width);
    // A span wholly outside the band ends up with right at or below left and is not drawn.
    if (right > left) d.quad(drawing::box(at(left, 62, right - left, 6), hex(0xFFFFFF, 0.035f)));
  }
  if (row.selection) {
    const auto [a, b] = *row.selection;
    // Shades at least 2 px: a selection from 300 to 301 is drawn from 300 to 302.
    d.quad(drawing::box(at(a, 56, std::max(b, a + 2) - a, 25), hex(0xE34611, 0.34f)));
  }
  for (const LaneWord& word : row.words) {
    const drawing::Colour colour = word.current ? hex(0xF0562A) : hex(0xA1A1A1);
    if (word.fixed) {
      const double stop = word.x + std::max(*word.fixed, 2.0);
      // A stop that is not finite draws no dots, and the length limit holds the loop to about
      // 33,000 quads.
      if (std::isfinite(stop) && stop - word.x < 1e5) {
        for (double t = word.x; t < stop; t += 3) d.quad(drawing::box(at(t, 70, 1.5, 1), hex(0xFFFFFF, 0.5f)));
      }
    }
    d.text(drawing::label(d, word.text, colour, false, 10), {x0 + word.x, y0 + 59}, 12);
  }
  if (row.note) {
    const drawing::Line note = drawing::label(d, *row.note, hex(0x8A8A8A), false, 10);
    if (note.ok) {
      double nx = 10;
      if (!row.words.empty()) {
        // With words present the note moves to the right edge, over a backing that runs from 8 px
        // before the text to the band's end and hides the words beneath.
        nx = width - note.width - 10;
        d.quad(drawing::box(at(nx - 8, 55, note.width + 18, 27), hex(0x0A0A0A)));
      }
      d.text(note, {x0 + nx, y0 + 59}, 12);
    }
  }
  // Must come before the heard label, which starts at y 86 while the clip ends at 84.
  d.pop_clip();
  if (row.heard) {
    const drawing::Line heard = drawing::label(d, row.heard->second, hex(0xD4D4D4), false, 10);
    if (heard.ok) {
      // The right limit leaves 4 px after the box; the outer max wins when the label is wider than
      // the band, which pins it to the left edge.
      const double hx = std::max(std::min(row.heard->first, width - heard.width - 16), 0.0);
      d.quad(
          drawing::filled(at(hx, 86, heard.width + 12, 18), drawing::solid(hex(0x262626)), 4, 1, hex(0x000000, 0.6f)));
      d.text(heard, {x0 + hx + 6, y0 + 89}, 12);
    }
  }
  if (row.timings && row.timings->size() < kMostTimings) {
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - began;
    row.timings->push_back(static_cast<float>(took.count()));
  }
}

}  // namespace corvelin::app::transcript_view
