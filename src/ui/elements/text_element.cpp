/*
 * Turns a string and its style into shaped lines, measures them for layout and paints them with
 * their backgrounds, colours, weights and underlines. Text::measure_text and Text::paint both take
 * their fonts from font_runs and their lines from text_lines through the shared LineCache, and the
 * two must stay in step or the text would break differently from the size layout gave it.
 * Positions in runs and lines are byte offsets into the whole text.
 */
#include "ui/elements/text_element.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/elements/paint_styled.h"
#include "ui/paint/painter.h"
#include "ui/paint/quad.h"
#include "ui/style/background.h"
#include "ui/text/text_system.h"

namespace corvelin::ui {
namespace {

constexpr float kUnbounded = std::numeric_limits<float>::infinity();
// Widths a layout hands back may differ from the measured ones in the last bits.
constexpr float kFitSlack = 0.01f;
// Three bytes in UTF-8, so a run over it has length 3.
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

float finite_or(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

// Gives nothing when the system finds no font for the style. Metrics are in font units, with the
// descent negative below the baseline: 800, -200 and a gap of 0 at 1000 units per em make a line
// height of 16 at size 16, whereas 150 percent makes it 24.
std::optional<TextFont> TextFont::of(const TextStyle& style, TextSystem& system) {
  const auto id = system.font_id(font_request(style));
  if (!id) return std::nullopt;
  TextFont font;
  font.font = *id;
  font.size = std::max(finite_or(style.size, 0), 0.0f);
  font.metrics = system.metrics(*id);
  const FontMetrics& m = font.metrics;
  const float own = m.units_per_em > 0 ? (m.ascent - m.descent + m.line_gap) * font.size / m.units_per_em : font.size;
  switch (style.line_height.unit) {
    case Length::Unit::automatic: font.line_height = own; break;
    case Length::Unit::px: font.line_height = style.line_height.value; break;
    case Length::Unit::percent: font.line_height = font.size * style.line_height.value / 100; break;
  }
  // The finite check comes first because std::max would let a NaN through. A line height that is
  // not finite falls back to the font's own, and a negative one becomes 0.
  font.line_height = std::max(finite_or(font.line_height, own), 0.0f);
  return font;
}

ShapedLines text_lines(LineCache& cache, std::string_view text, const TextFont& font, std::optional<float> width,
                       bool words_only) {
  const FontRun run{text.size(), font.font};
  return text_lines(cache, text, std::span(&run, 1), font, width, words_only);
}

ShapedLines text_lines(LineCache& cache, std::string_view text, std::span<const FontRun> runs, const TextFont& font,
                       std::optional<float> width, bool words_only) {
  // Shaped without a limit first, and returned as it is when no width is set. It must hold at
  // least one line, as std::ranges::max below is undefined on an empty range.
  ShapedLines whole = cache.wrapped(text, font.size, runs, kUnbounded);
  if (!width) return whole;
  // Text that fits keeps the lines it has at any width, so wider boxes need no shaping of their own.
  const float widest = std::ranges::max(*whole, {}, &ShapedLine::width).width();
  if (widest <= *width + kFitSlack) return whole;
  return cache.wrapped(text, font.size, runs, *width, words_only);
}

// Keeps what fits beside the mark: with a width of 100 and a mark of 10, the text up to 90. Blanks
// before the cut go, so the mark follows a word directly. Without room for any text the mark
// stands alone, even if it is wider than the width. The result is shaped anew in the base font.
ShapedLine ellipsized(LineCache& cache, const ShapedLine& line, const TextFont& font, float width) {
  if (line.width() <= width + kFitSlack) return line;
  const FontRun mark_run{kEllipsis.size(), font.font};
  const ShapedLine mark = cache.line(kEllipsis, font.size, std::span(&mark_run, 1));
  const float room = width - mark.width();
  const std::string_view shown = line.text();
  std::size_t kept = room > 0 ? line.end_within(room) - line.start() : 0;
  while (kept > 0 && (shown[kept - 1] == ' ' || shown[kept - 1] == '\t')) --kept;
  std::string cut(shown.substr(0, std::min(kept, shown.size())));
  cut += kEllipsis;
  const FontRun run{cut.size(), font.font};
  return cache.line(cut, font.size, std::span(&run, 1));
}

// The lengths add up to the whole text, and empty text still gets one run of length 0. For ten
// bytes with a weight on 3 to 6, the cuts 0, 3, 6 and 10 give pieces of 3, 3 and 4.
std::vector<FontRun> Text::font_runs() const {
  if (!font_) return {};
  const bool any_weight = std::ranges::any_of(runs_, [](const TextRun& run) { return run.weight.has_value(); });
  if (!any_weight || !text_style_) return {FontRun{text_.size(), font_->font}};
  // Cut the text wherever a weight starts or stops, and set each piece in the weight last given for it.
  std::vector<std::size_t> cuts{0, text_.size()};
  for (const TextRun& run : runs_) {
    if (!run.weight) continue;
    cuts.push_back(std::min(run.range.start, text_.size()));
    cuts.push_back(std::min(run.range.end, text_.size()));
  }
  std::ranges::sort(cuts);
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  TextSystem& system = LineCache::shared().system();
  std::vector<FontRun> out;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const std::size_t from = cuts[i];
    float weight = text_style_->weight;
    // No weight changes inside a piece, so testing its first byte is enough. Later runs overwrite
    // earlier ones where they overlap.
    for (const TextRun& run : runs_)
      if (run.weight && run.range.start <= from && from < run.range.end) weight = *run.weight;
    FontId font = font_->font;
    if (weight != text_style_->weight) {
      TextStyle bolder = *text_style_;
      bolder.weight = weight;
      // Without a font in that weight the piece stays in the base font, and is then joined to a
      // neighbour that uses it too.
      if (const auto id = system.font_id(font_request(bolder))) font = *id;
    }
    const std::size_t length = cuts[i + 1] - from;
    if (!out.empty() && out.back().font == font) {
      out.back().length += length;
    } else {
      out.push_back(FontRun{length, font});
    }
  }
  if (out.empty()) out.push_back(FontRun{text_.size(), font_->font});
  return out;
}

// Needs text_style_ and font_ to be set. A width fixed by layout wins over the available one, and
// a max-content request leaves the text unbroken except where it breaks at any width.
Size<float> Text::measure_text(KnownSize known, Size<AvailableSpace> available) {
  std::optional<float> width;
  bool words_only = false;
  if (!text_style_->no_wrap) {
    if (known.width) {
      width = *known.width;
    } else if (available.width.is_definite()) {
      width = available.width.value;
    } else if (available.width.kind == AvailableSpace::Kind::min_content) {
      // Width 0 breaks the text wherever words_only allows, so the widest line left is the
      // narrowest the box can become.
      width = 0;
      words_only = true;
    }
  }
  const std::vector<FontRun> fonts = font_runs();
  const ShapedLines lines = text_lines(LineCache::shared(), text_, fonts, *font_, width, words_only);
  const float widest = std::ranges::max(*lines, {}, &ShapedLine::width).width();
  return {known.width.value_or(widest), known.height.value_or(static_cast<float>(lines->size()) * font_->line_height)};
}

void Text::prepaint(PrepaintContext& cx) {
  if (!cx.tree().shown(node_)) return;
  const InputPrepaintScope input(cx, node_, style_, interactivity_.get());
}

void Text::paint(PaintContext& cx) {
  // A named object, so that it lasts until the painting below is finished.
  const InputPaintScope input(cx, node_, *this, interactivity_.get());
  paint_styled(cx, node_, style_, [&](const Bounds&) {
    if (!font_) return;
    const TextStyle& style = *text_style_;
    const Bounds content = cx.tree().content_bounds(node_);
    LineCache& cache = LineCache::shared();
    const std::vector<FontRun> fonts = font_runs();
    const ShapedLines lines = text_lines(cache, text_, fonts, *font_,
                                         style.no_wrap ? std::nullopt : std::optional<float>(content.size.width));
    Painter& painter = cx.painter();
    const float line_height = font_->line_height;
    const FontMetrics& m = font_->metrics;
    const float per_unit = m.units_per_em > 0 ? font_->size / m.units_per_em : 0;
    // At least one device pixel, or 0.5 units at scale 2, so thin underlines do not fade away.
    const float thickness = std::max(m.underline_thickness * per_unit, 1 / painter.scale());
    float y = content.origin.y;
    for (const ShapedLine& laid_out : *lines) {
      const ShapedLine line =
          style.no_wrap && style.ellipsis ? ellipsized(cache, laid_out, *font_, content.size.width) : laid_out;
      float x = content.origin.x;
      if (style.align == TextAlign::center) x += (content.size.width - line.width()) / 2;
      if (style.align == TextAlign::right) x += content.size.width - line.width();
      paint_line(painter, line, Point{x, y}, line_height, style.colour);
      if (style.underline && line.width() > 0) {
        // The position is negative below the baseline while y grows downwards, hence the minus:
        // -100 of 1000 units at size 16 lies 1.6 below it.
        const float centre = y + line.baseline(line_height) - m.underline_position * per_unit;
        painter.paint_underline(Bounds{{x, centre - thickness / 2}, {line.width(), thickness}}, style.colour);
      }
      y += line_height;
    }
  });
}

void Text::paint_line(Painter& painter, const ShapedLine& line, Point origin, float line_height, Hsla colour) const {
  const std::size_t start = line.start();
  const std::size_t end = line.end();
  const auto x_at = [&](std::size_t index) { return origin.x + line.x_for_index(index); };
  // Backgrounds first, so the glyphs stand on them.
  for (const TextRun& run : runs_) {
    if (!run.background) continue;
    // Runs may start or end on other lines, so only the part on this line counts: a run from 5 to
    // 13 on a line from 10 to 20 fills 10 to 13.
    const std::size_t from = std::max(run.range.start, start);
    const std::size_t to = std::min(run.range.end, end);
    if (from >= to) continue;
    Quad quad;
    quad.bounds = Bounds{{x_at(from), origin.y}, {x_at(to) - x_at(from), line_height}};
    quad.background = solid(*run.background);
    painter.paint_quad(quad);
  }
  std::vector<std::size_t> cuts{start, end};
  for (const TextRun& run : runs_) {
    if (!run.colour) continue;
    if (run.range.start > start && run.range.start < end) cuts.push_back(run.range.start);
    if (run.range.end > start && run.range.end < end) cuts.push_back(run.range.end);
  }
  // No colour changes within the line, so it is drawn once without clipping, in the colour of the
  // last run over its start.
  if (cuts.size() == 2) {
    for (const TextRun& run : runs_)
      if (run.colour && run.range.start <= start && start < run.range.end) colour = *run.colour;
    line.paint(painter, origin, line_height, colour);
    return;
  }
  // The line in pieces of one colour, each drawn clipped to its own stretch: glyphs reaching past their
  // advance (an italic's overhang) are cut at the stretch's edge rather than drawn twice.
  std::ranges::sort(cuts);
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  const float reach = line_height * 2;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    Hsla piece = colour;
    for (const TextRun& run : runs_)
      if (run.colour && run.range.start <= cuts[i] && cuts[i] < run.range.end) piece = *run.colour;
    // The outer pieces extend two line heights beyond the line, so overhang at its two ends stays
    // whole; only cuts between colours clip exactly.
    const float left = cuts[i] == start ? origin.x - reach : x_at(cuts[i]);
    const float right = cuts[i + 1] == end ? origin.x + line.width() + reach : x_at(cuts[i + 1]);
    painter.push_clip(Bounds{{left, origin.y - reach}, {right - left, line_height + 2 * reach}});
    line.paint(painter, origin, line_height, piece);
    painter.pop_clip();
  }
}

}  // namespace corvelin::ui
