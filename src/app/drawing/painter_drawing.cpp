/*
 * Translates drawing calls into painter calls, changing 64-bit geometry to the painter's floats
 * only after it has been checked and cut or pulled in where needed. Text takes two steps: shape()
 * stores the shaped line with its colour and returns its index, and text() later paints the line
 * at that index. A Line is therefore good only for the drawing that shaped it. Clips are pushed
 * and popped straight on the painter, so callers must pair them.
 */
#include "app/drawing/painter_drawing.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/core/app.h"
#include "ui/image/image_cache.h"
#include "ui/image/image_element.h"
#include "ui/image/svg_icon.h"
#include "ui/paint/painter.h"
#include "ui/paint/path.h"
#include "ui/paint/quad.h"
#include "ui/style/colour.h"
#include "ui/text/line_cache.h"
#include "ui/text/text_system.h"
#include "ui/window/window.h"

namespace corvelin::app::drawing {
namespace {

// Cut edges land this far outside the canvas, so a border or rounded corner no larger than this,
// drawn along a cut edge, stays out of sight.
constexpr double kMargin = 16;

bool finite(Rect r) { return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h); }

ui::Hsla hsla(Colour c) { return ui::to_hsla(ui::Rgba{c.r, c.g, c.b, c.a}); }

ui::Bounds bounds(Rect r) {
  return ui::Bounds{{static_cast<float>(r.x), static_cast<float>(r.y)},
                    {static_cast<float>(r.w), static_cast<float>(r.h)}};
}

ui::Background background(const Fill& fill) {
  switch (fill.kind) {
    case Fill::Kind::none: return ui::solid(ui::Hsla{});
    case Fill::Kind::solid: return ui::solid(hsla(fill.colour));
    case Fill::Kind::gradient: return ui::linear_gradient(fill.angle, {hsla(fill.from), 0}, {hsla(fill.to), 1});
    case Fill::Kind::slash: return ui::slash_pattern(hsla(fill.colour), fill.stripe, fill.gap);
  }
  return {};
}

// The part of `r` within `limit`; for a pattern that repeats every `step` pixels along x the left edge
// moves by whole repeats only. Empty when nothing is left.
Rect cut(Rect r, const Rect& limit, double step) {
  // With x -150, a limit starting at -16 and a step of 15, eight whole repeats fit in the 134 px
  // between, so the left edge moves to -30. It may stay up to one repeat outside the limit, which
  // keeps the pattern in phase.
  double left = r.x;
  if (left < limit.x) {
    if (step > 0) {
      left += std::floor((limit.x - left) / step) * step;
    } else {
      left = limit.x;
    }
  }
  const double right = std::min(r.right(), limit.right());
  const double top = std::max(r.y, limit.y);
  const double bottom = std::min(r.bottom(), limit.bottom());
  // A rectangle wholly outside the limit would give a negative size here; it becomes 0, which
  // quad() drops and push_clip() uses as an empty clip.
  return Rect{left, top, std::max(right - left, 0.0), std::max(bottom - top, 0.0)};
}

ui::Point point(Pt p, const Rect& limit) {
  // Far points are pulled in: a path is small, and what lies beyond the limit is never seen.
  const double x = std::clamp(p.x, limit.x - 1e4, limit.right() + 1e4);
  const double y = std::clamp(p.y, limit.y - 1e4, limit.bottom() + 1e4);
  return ui::Point{static_cast<float>(x), static_cast<float>(y)};
}

// One bad coordinate rejects the whole path, as leaving out a single point would change its shape.
bool finite(const std::vector<Pt>& points) {
  return std::all_of(points.begin(), points.end(), [](Pt p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

}  // namespace

// The limit is the canvas grown by the margin on all four sides, so its width and height grow by
// twice the margin. The window may be null; only image() uses it.
PainterDrawing::PainterDrawing(ui::Painter& painter, ui::Window* window, Rect canvas, std::string family,
                               std::string mono)
    : painter_(painter),
      window_(window),
      limit_{canvas.x - kMargin, canvas.y - kMargin, canvas.w + 2 * kMargin, canvas.h + 2 * kMargin},
      family_(std::move(family)),
      mono_(std::move(mono)) {}

void PainterDrawing::quad(const Quad& q) {
  if (!finite(q.rect) || !std::isfinite(q.radius) || !std::isfinite(q.border)) return;
  Rect r = q.rect;
  const bool outside = r.x < limit_.x || r.y < limit_.y || r.right() > limit_.right() || r.bottom() > limit_.bottom();
  if (outside) {
    // A gradient spans its own quad; cutting it would move its colours, so only far ones are cut.
    const bool gradient = q.fill.kind == Fill::Kind::gradient;
    // A gradient is left whole while its left and right edges are within 1e5 px of the origin;
    // past that it is cut like a solid fill.
    if (!gradient || std::abs(r.x) > 1e5 || std::abs(r.right()) > 1e5) {
      // One repeat is a stripe plus its gap, such as 7 + 8 = 15. The 0 for other fills lets the
      // left edge be cut exactly at the limit.
      const double step = q.fill.kind == Fill::Kind::slash ? static_cast<double>(q.fill.stripe + q.fill.gap) : 0;
      r = cut(r, limit_, step);
    }
  }
  // Drops quads that were cut away entirely as well as those passed in with no area.
  if (!(r.w > 0) || !(r.h > 0)) return;
  ui::Quad quad;
  quad.bounds = bounds(r);
  quad.background = background(q.fill);
  const float border = static_cast<float>(q.border);
  quad.border_widths = {border, border, border, border};
  quad.border_colour = hsla(q.border_colour);
  quad.border_style = q.dashed ? ui::BorderStyle::dashed : ui::BorderStyle::solid;
  const float radius = static_cast<float>(q.radius);
  quad.corner_radii = {radius, radius, radius, radius};
  painter_.paint_quad(quad);
}

void PainterDrawing::fill_path(const std::vector<Pt>& points, Colour colour) {
  // Fewer than three points enclose no area.
  if (points.size() < 3 || !finite(points)) return;
  ui::Path path;
  path.move_to(point(points.front(), limit_));
  for (std::size_t i = 1; i < points.size(); ++i) path.line_to(point(points[i], limit_));
  path.close();
  painter_.fill_path(path, ui::solid(hsla(colour)));
}

void PainterDrawing::stroke_path(const std::vector<Pt>& points, double width, Colour colour) {
  if (points.size() < 2 || !finite(points) || !std::isfinite(width)) return;
  ui::Path path;
  path.move_to(point(points.front(), limit_));
  for (std::size_t i = 1; i < points.size(); ++i) path.line_to(point(points[i], limit_));
  painter_.stroke_path(path, static_cast<float>(width), hsla(colour));
}

// Looks a font up on first use and remembers it per family. A failed lookup is not remembered, so
// the next label asks again; `id` is left untouched in that case.
bool PainterDrawing::font_of(bool mono, ui::FontId& id) {
  bool& have = mono ? have_mono_ : have_family_;
  ui::FontId& cached = mono ? mono_id_ : family_id_;
  if (!have) {
    ui::FontRequest request;
    request.family = mono ? mono_ : family_;
    request.weight = 400;
    auto found = ui::TextSystem::shared().font_id(request);
    if (!found) return false;
    cached = *found;
    have = true;
  }
  id = cached;
  return true;
}

Line PainterDrawing::shape(const Label& label) {
  if (!label.text || !std::isfinite(label.size) || !(label.size > 0)) return Line{};
  ui::FontId font;
  if (!font_of(label.mono, font)) return Line{};
  // The run's length is in bytes and covers the whole text, so the line is shaped in a single
  // font.
  const ui::FontRun run{label.text->size(), font};
  ui::ShapedLine line = ui::LineCache::shared().line(*label.text, label.size, std::span(&run, 1));
  // The colour is stored next to the line because text() receives only the handle. Entries are not
  // removed while the drawing lives, which keeps earlier indices valid.
  lines_.push_back(Shaped{line, label.colour});
  return Line{line.width(), static_cast<std::uint32_t>(lines_.size() - 1), true};
}

void PainterDrawing::text(const Line& line, Pt at, double line_height) {
  // The range check cannot recognise a line from another drawing: its index may be in range here
  // and would paint a different text.
  if (!line.ok || line.id >= lines_.size()) return;
  if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(line_height)) return;
  // Lines wholly outside the limit are skipped before they reach the painter.
  if (at.x > limit_.right() || at.x + line.width < limit_.x || at.y > limit_.bottom() ||
      at.y + line_height < limit_.y) {
    return;
  }
  const Shaped& shaped = lines_[line.id];
  shaped.line.paint(painter_, {static_cast<float>(at.x), static_cast<float>(at.y)}, static_cast<float>(line_height),
                    hsla(shaped.colour));
}

void PainterDrawing::icon(std::string_view path, Rect rect, Colour colour) {
  if (!finite(rect)) return;
  (void)ui::paint_icon(painter_, path, bounds(rect), hsla(colour));
}

void PainterDrawing::image(const std::string& path, Rect rect) {
  if (!finite(rect) || !(rect.w > 0) || !(rect.h > 0)) return;
  // Tested before the cache is asked, so a picture wholly to the left or right of the limit is not
  // requested.
  if (rect.x > limit_.right() || rect.right() < limit_.x) return;
  ui::ImageEntry entry =
      window_ ? ui::ImageCache::shared().request(path, &window_->app().dispatcher(), window_, window_->refresher())
              : ui::ImageCache::shared().request(path);
  if (entry.state != ui::ImageState::loaded || !entry.image) return;
  ui::paint_image(painter_, entry.image, bounds(rect), ui::ObjectFit::fill);
}

void PainterDrawing::push_clip(Rect rect) {
  // A clip that is not finite becomes an empty one instead of being skipped. The push still
  // happens, so the caller's pop removes this clip and not an outer one.
  Rect r = finite(rect) ? cut(rect, limit_, 0) : Rect{};
  painter_.push_clip(bounds(r));
}

void PainterDrawing::pop_clip() { painter_.pop_clip(); }

}  // namespace corvelin::app::drawing
