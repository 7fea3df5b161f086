#include "ui/elements/text_element.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/elements/paint_styled.h"
#include "ui/paint/painter.h"
#include "ui/text/text_system.h"

namespace corvelin::ui {
namespace {

constexpr float kUnbounded = std::numeric_limits<float>::infinity();
// Widths a layout hands back may differ from the measured ones in the last bits.
constexpr float kFitSlack = 0.01f;
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

float finite_or(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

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
    case Length::Unit::automatic:
      font.line_height = own;
      break;
    case Length::Unit::px:
      font.line_height = style.line_height.value;
      break;
    case Length::Unit::percent:
      font.line_height = font.size * style.line_height.value / 100;
      break;
  }
  font.line_height = std::max(finite_or(font.line_height, own), 0.0f);
  return font;
}

ShapedLines text_lines(LineCache& cache, std::string_view text, const TextFont& font, std::optional<float> width,
                       bool words_only) {
  const FontRun run{text.size(), font.font};
  ShapedLines whole = cache.wrapped(text, font.size, std::span(&run, 1), kUnbounded);
  if (!width) return whole;
  // Text that fits keeps the lines it has at any width, so wider boxes need no shaping of their own.
  const float widest = std::ranges::max(*whole, {}, &ShapedLine::width).width();
  if (widest <= *width + kFitSlack) return whole;
  return cache.wrapped(text, font.size, std::span(&run, 1), *width, words_only);
}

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

Size<float> Text::measure_text(KnownSize known, Size<AvailableSpace> available) {
  std::optional<float> width;
  bool words_only = false;
  if (!text_style_->no_wrap) {
    if (known.width) {
      width = *known.width;
    } else if (available.width.is_definite()) {
      width = available.width.value;
    } else if (available.width.kind == AvailableSpace::Kind::min_content) {
      width = 0;
      words_only = true;
    }
  }
  const ShapedLines lines = text_lines(LineCache::shared(), text_, *font_, width, words_only);
  const float widest = std::ranges::max(*lines, {}, &ShapedLine::width).width();
  return {known.width.value_or(widest),
          known.height.value_or(static_cast<float>(lines->size()) * font_->line_height)};
}

void Text::prepaint(PrepaintContext& cx) {
  if (!cx.tree().shown(node_)) return;
  const InputPrepaintScope input(cx, node_, style_, interactivity_.get());
}

void Text::paint(PaintContext& cx) {
  const InputPaintScope input(cx, node_, *this, interactivity_.get());
  paint_styled(cx, node_, style_, [&](const Bounds&) {
    if (!font_) return;
    const TextStyle& style = *text_style_;
    const Bounds content = cx.tree().content_bounds(node_);
    LineCache& cache = LineCache::shared();
    const ShapedLines lines =
        text_lines(cache, text_, *font_, style.no_wrap ? std::nullopt : std::optional<float>(content.size.width));
    Painter& painter = cx.painter();
    const float line_height = font_->line_height;
    const FontMetrics& m = font_->metrics;
    const float per_unit = m.units_per_em > 0 ? font_->size / m.units_per_em : 0;
    const float thickness = std::max(m.underline_thickness * per_unit, 1 / painter.scale());
    float y = content.origin.y;
    for (const ShapedLine& laid_out : *lines) {
      const ShapedLine line =
          style.no_wrap && style.ellipsis ? ellipsized(cache, laid_out, *font_, content.size.width) : laid_out;
      float x = content.origin.x;
      if (style.align == TextAlign::center) x += (content.size.width - line.width()) / 2;
      if (style.align == TextAlign::right) x += content.size.width - line.width();
      line.paint(painter, Point{x, y}, line_height, style.colour);
      if (style.underline && line.width() > 0) {
        const float centre = y + line.baseline(line_height) - m.underline_position * per_unit;
        painter.paint_underline(Bounds{{x, centre - thickness / 2}, {line.width(), thickness}}, style.colour);
      }
      y += line_height;
    }
  });
}

}  // namespace corvelin::ui
