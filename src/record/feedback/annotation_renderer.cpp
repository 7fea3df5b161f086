/*
 * Turns annotation strokes into ink operations and paints those into a BGRA pixel buffer. Points
 * are mapped into the rectangle that the source picture fills in the view, then grouped into paths
 * of equal width and gradient step; the result is cached per stroke id. The renderer keeps the
 * time it first saw each expiring stroke, so update has to run before ops can fade it. Painting
 * flattens each path into polygons, rasterises them to coverage and blends them in order. The
 * overlay's start picks a screen and hands the panel the current strokes.
 */
#include "record/feedback/annotation_renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <numbers>

#include "core/overloaded.h"
#include "media/text/path_raster.h"

namespace corvelin::record::feedback {
namespace {

constexpr Rgb kFallbackColour{1.0, 59.0 / 255.0, 48.0 / 255.0};
constexpr double kHighlighterAlpha = 0.32;
// A device may send any finite number; what reaches the geometry is kept where doubles stay exact enough.
constexpr double kFarthestCoordinate = 1e6;

// NaN and infinities become 0; finite values are clamped to ±1e6. It is applied after multiplying,
// since a finite input can still overflow in the product.
double tame_coordinate(double v) {
  return std::isfinite(v) ? std::clamp(v, -kFarthestCoordinate, kFarthestCoordinate) : 0.0;
}

Point map_to_view(const AnnotationPoint& p, const RectD& r) {
  return {tame_coordinate(r.x + p.x * r.width), tame_coordinate(r.y + p.y * r.height)};
}

StrokeCacheKey cache_key_of(const AnnotationStroke& stroke, const Fit& fit) {
  return StrokeCacheKey{stroke.color_hex,     stroke.gradient_to_color_hex,
                        stroke.points.size(), stroke.normalized_width,
                        fit.rect.width,       fit.rect.height};
}

}  // namespace

// Centres the largest rectangle of the given aspect in the view. An aspect of 2 in a 1000 × 1000
// view gives 1000 × 500 at y = 250. The negated comparisons also send NaN to the empty rectangle.
// The scale is the shorter side, never below 1, and turns normalized stroke widths into view
// units.
Fit fit_source(double aspect, double width, double height) {
  Fit fit;
  if (!(width > 0) || !(height > 0) || !(aspect > 0)) {
    fit.rect = {};
  } else if (aspect > width / height) {
    fit.rect = {0, (height - width / aspect) / 2, width, width / aspect};
  } else {
    fit.rect = {(width - height * aspect) / 2, 0, height * aspect, height};
  }
  const double smaller = std::min(fit.rect.width, fit.rect.height);
  fit.scale = smaller <= 1 ? 1 : smaller;
  return fit;
}

// Yields nothing for no points, a dot for one point, and otherwise segments grouped by width and
// gradient position. Dots ignore pressure.
BuiltStroke build_stroke(const AnnotationStroke& stroke, const RectD& fitted, double scale) {
  BuiltStroke built;
  const double raw_width = tame_coordinate(stroke.normalized_width * scale);
  const double w = raw_width <= 1 ? 1 : raw_width;
  if (stroke.points.empty()) return built;
  std::vector<Point> p;
  p.reserve(stroke.points.size());
  for (const AnnotationPoint& point : stroke.points) p.push_back(map_to_view(point, fitted));
  if (p.size() == 1) {
    built.dot = RectD{p[0].x - w / 2, p[0].y - w / 2, w, w};
    return built;
  }
  // The loop below reads entries 1 to n − 1 of this list, and all n entries of the lengths, so
  // both must be as long as the point list.
  const std::vector<Point> s = smoothed_midpoints(p);
  std::optional<std::vector<double>> lengths;
  if (stroke.gradient_to_color_hex) lengths = arc_length_parameters(p);
  // The step to which widths are rounded. Coarser steps mean fewer groups, and so fewer paths to
  // rasterise.
  const double q = std::max(0.12 * w, 0.35);
  const std::size_t n = p.size();

  struct Group {
    std::optional<double> position;
    double width;
    std::vector<PathElement> path;
  };
  std::vector<Group> groups;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> index;
  for (std::size_t j = 1; j < n; ++j) {
    // Each segment begins where the one before it ended, so the curve stays connected even when
    // neighbours fall into different groups.
    const Point start = j == 1 ? p[0] : s[j - 1];
    const double pressure = stroke.points[j].pressure;
    // Pressure above 0 scales the width from 0.45 up to 1.35 times; zero, negative or NaN pressure
    // keeps the plain width. With w = 10 and pressure 1 the width is 13.5, the step is 1.2, and
    // 13.5 / 1.2 = 11.25 rounds to 11, giving 13.2.
    const double segment_width = pressure > 0 ? w * (0.45 + (1.35 - 0.45) * std::min(pressure, 1.0)) : w;
    double quantised = q * std::round(segment_width / q);
    // With w = 1 the step is 0.35, so a light touch would round to 0.35; it is raised to 0.5.
    if (quantised <= 0.5) quantised = 0.5;
    std::optional<double> position;
    if (lengths) {
      const double mean = std::clamp(((*lengths)[j - 1] + (*lengths)[j]) / 2, 0.0, 1.0);
      // Limits a gradient to 24 colours, 0/23 to 23/23. A mean of 0.5 becomes 11.5, rounds to 12
      // and is stored as 12/23.
      position = std::round(mean * 23) / 23;
    }
    // An absent position keys as all bits set, a NaN no position can be.
    const std::pair<std::uint64_t, std::uint64_t> key{
        std::bit_cast<std::uint64_t>(quantised),
        position ? std::bit_cast<std::uint64_t>(*position) : ~std::uint64_t{0}};
    // The size passed here is the index the new group will have once it is pushed, so the push
    // must follow directly whenever the key is fresh.
    auto [found, fresh] = index.try_emplace(key, groups.size());
    if (fresh) groups.push_back(Group{position, quantised, {}});
    auto& path = groups[found->second].path;
    // Every segment opens its own subpath, because a group can collect pieces that are not next to
    // each other on the stroke.
    path.push_back(MoveTo{start.x, start.y});
    if (j + 1 < n)
      path.push_back(QuadTo{p[j].x, p[j].y, s[j].x, s[j].y});
    else
      path.push_back(LineTo{s[j].x, s[j].y});
  }
  built.segments.reserve(groups.size());
  for (Group& g : groups)
    built.segments.push_back(
        BuiltSegment{g.position, std::make_shared<const std::vector<PathElement>>(std::move(g.path)), g.width});
  // Paints from the start of the gradient to its end, and thinner before wider at the same
  // position. The strong order also gives NaN a place, so the comparison remains the strict
  // ordering that the sort requires.
  std::stable_sort(built.segments.begin(), built.segments.end(), [](const BuiltSegment& a, const BuiltSegment& b) {
    const double pa = a.gradient_position.value_or(0), pb = b.gradient_position.value_or(0);
    if (pa != pb) return std::strong_order(pa, pb) < 0;
    return std::strong_order(a.width, b.width) < 0;
  });
  return built;
}

// No value means the stroke is not drawn. The fade takes the last half of the lifetime, at most
// 0.7: for a lifetime of 2 the stroke is opaque until 1.3, and at 1.65 t is 0.5 and the opacity
// 0.5. The cubic is flat at both ends, so the fade starts and finishes without a jump.
std::optional<double> expiry_opacity(double expires_after, double age) {
  if (!(expires_after > 0)) return std::nullopt;
  if (age <= 0) return 1.0;
  const double fade = std::min(expires_after * 0.5, 0.7);
  if (age <= expires_after - fade) return 1.0;
  if (age >= expires_after) return std::nullopt;
  const double t = (age - (expires_after - fade)) / fade;
  const double opacity = std::max(1 - t * t * (3 - 2 * t), 0.0);
  if (opacity <= 0.001) return std::nullopt;
  return opacity;
}

// True from the start of the fade up to, but not including, expiry. With no positive lifetime both
// bounds coincide and the answer is false.
bool fading(double expires_after, double age) {
  const double fade = expires_after > 0 ? std::min(expires_after * 0.5, 0.7) : 0.0;
  return expires_after - fade <= age && age < expires_after;
}

// Strokes are replaced first, because the pruning below looks ids up in the new list. A stroke
// that leaves and later returns under the same id is built again and starts a new lifetime.
void AnnotationRenderer::update(const AnnotationSnapshot& snapshot, double now) {
  strokes_ = snapshot.strokes;
  revision_ = snapshot.revision;
  source_aspect_ratio_ = snapshot.source_aspect_ratio;
  const auto present = [&](const std::string& id) {
    return std::any_of(strokes_.begin(), strokes_.end(), [&](const AnnotationStroke& s) { return s.id == id; });
  };
  std::erase_if(cache_, [&](const auto& entry) { return !present(entry.first); });
  std::erase_if(first_seen_, [&](const auto& entry) { return !present(entry.first); });
  // An existing time is left alone, so resending a stroke in a later snapshot does not prolong its
  // life.
  for (const AnnotationStroke& s : strokes_)
    if (s.expires_after) first_seen_.try_emplace(s.id, now);
}

std::optional<double> AnnotationRenderer::first_seen(const std::string& id) const {
  if (auto found = first_seen_.find(id); found != first_seen_.end()) return found->second;
  return std::nullopt;
}

// False for strokes that are still before their fade, so it tells whether opacity is changing now,
// not whether something will expire later.
bool AnnotationRenderer::any_fading(double now) const {
  for (const AnnotationStroke& s : strokes_) {
    if (!s.expires_after) continue;
    auto seen = first_seen_.find(s.id);
    if (seen == first_seen_.end()) continue;
    if (fading(*s.expires_after, now - seen->second)) return true;
  }
  return false;
}

// Operations come out in stroke order, which is also the painting order. Expired strokes are
// skipped here but stay in the list until an update removes them.
std::vector<InkOp> AnnotationRenderer::ops(double width, double height, double now) {
  const Fit fit = fit_source(source_aspect_ratio_, width, height);
  std::vector<InkOp> out;
  for (const AnnotationStroke& stroke : strokes_) {
    if (stroke.points.empty()) continue;
    double opacity = 1;
    if (stroke.expires_after) {
      if (auto seen = first_seen_.find(stroke.id); seen != first_seen_.end()) {
        const auto faded = expiry_opacity(*stroke.expires_after, now - seen->second);
        if (!faded) continue;
        opacity = *faded;
      }
    }
    const Rgb colour = components_from_hex(stroke.color_hex).value_or(kFallbackColour);
    // Opacity goes into the ink and not into the cached geometry, so a fading stroke reuses its
    // paths. A highlighter at opacity 0.5 gets 0.32 × 0.5 = 0.16.
    const double alpha = opacity * (stroke.tool == AnnotationToolKind::highlighter ? kHighlighterAlpha : 1.0);

    StrokeCacheKey key = cache_key_of(stroke, fit);
    std::shared_ptr<const BuiltStroke> built;
    if (auto cached = cache_.find(stroke.id); cached != cache_.end() && cached->second.first == key) {
      built = cached->second.second;
    } else {
      built = std::make_shared<const BuiltStroke>(build_stroke(stroke, fit.rect, fit.scale));
      // Replaces the entry under the same id, so at most one built version per stroke is held.
      cache_.insert_or_assign(stroke.id, std::make_pair(std::move(key), built));
    }

    if (built->dot) {
      out.push_back(FillDot{*built->dot, {colour.red, colour.green, colour.blue, alpha}});
      continue;
    }
    // The gradient needs both colours to parse. If the stroke's own colour is unreadable, the
    // whole stroke takes the flat fallback instead of blending from it.
    std::optional<Rgb> end_colour;
    if (stroke.gradient_to_color_hex && components_from_hex(stroke.color_hex))
      end_colour = components_from_hex(*stroke.gradient_to_color_hex);
    for (const BuiltSegment& segment : built->segments) {
      InkColour ink{colour.red, colour.green, colour.blue, alpha};
      if (end_colour) {
        const double t = std::clamp(segment.gradient_position.value_or(0), 0.0, 1.0);
        ink.red = colour.red + (end_colour->red - colour.red) * t;
        ink.green = colour.green + (end_colour->green - colour.green) * t;
        ink.blue = colour.blue + (end_colour->blue - colour.blue) * t;
      }
      // The path is shared with the cache, so the operation stays usable after the cache drops or
      // replaces its entry.
      out.push_back(StrokePath{segment.width, ink, segment.path});
    }
  }
  return out;
}

namespace {

using text::PathCommand;
using text::PathPoint;

PathPoint to_pixels(double x, double y, double scale) {
  return {static_cast<float>(tame_coordinate(x * scale)), static_cast<float>(tame_coordinate(y * scale))};
}

// A closed polygon of the circle, wound the same way as the segment quads so that the non-zero rule unites them.
void add_disc(std::vector<PathCommand>& out, PathPoint centre, double radius) {
  // More corners for larger circles: a radius of 10 gets 23, and the count stops at 96.
  const int steps = std::clamp(static_cast<int>(radius * 1.5) + 8, 8, 96);
  for (int k = 0; k < steps; ++k) {
    // The minus sign sets the winding. Turned the other way, a disc over a quad would sum to zero
    // winding and leave a hole.
    const double angle = -2 * std::numbers::pi * k / steps;
    const PathPoint at{static_cast<float>(centre.x + radius * std::cos(angle)),
                       static_cast<float>(centre.y + radius * std::sin(angle))};
    out.push_back(k == 0 ? PathCommand::move_to(at) : PathCommand::line_to(at));
  }
  out.push_back(PathCommand::close());
}

void add_segment_quad(std::vector<PathCommand>& out, PathPoint a, PathPoint b, double radius) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = std::hypot(dx, dy);
  // Coinciding points have no direction to take a normal from, and the division would fail. The
  // disc at the vertex covers the spot.
  if (!(length > 0)) return;
  const auto nx = static_cast<float>(-dy / length * radius), ny = static_cast<float>(dx / length * radius);
  out.push_back(PathCommand::move_to({a.x + nx, a.y + ny}));
  out.push_back(PathCommand::line_to({b.x + nx, b.y + ny}));
  out.push_back(PathCommand::line_to({b.x - nx, b.y - ny}));
  out.push_back(PathCommand::line_to({a.x - nx, a.y - ny}));
  out.push_back(PathCommand::close());
}

// The outline of a path stroked with round caps and joins: every straight piece of the flattened path as a
// quad, every vertex as a disc.
std::vector<PathCommand> stroke_outline(const std::vector<PathElement>& path, double width, double scale) {
  // Keeps even the thinnest line half a pixel wide, so it still leaves some coverage.
  const double radius = std::max(width * scale / 2, 0.25);
  std::vector<PathCommand> out;
  PathPoint at{0, 0};
  bool started = false;
  const auto to = [&](PathPoint next) {
    add_segment_quad(out, at, next, radius);
    add_disc(out, next, radius);
    at = next;
  };
  for (const PathElement& element : path) {
    std::visit(Overloaded{
                   [&](const MoveTo& m) {
                     at = to_pixels(m.x, m.y, scale);
                     add_disc(out, at, radius);
                     started = true;
                   },
                   [&](const LineTo& l) {
                     // A path that lacks an opening move starts at this element's own end point;
                     // for a line that leaves a single disc.
                     if (!started) at = to_pixels(l.x, l.y, scale);
                     started = true;
                     to(to_pixels(l.x, l.y, scale));
                   },
                   [&](const QuadTo& c) {
                     if (!started) at = to_pixels(c.x, c.y, scale);
                     started = true;
                     // The start is copied because each call to the helper moves the current
                     // point, while the curve formula needs the original one.
                     const PathPoint from = at, control = to_pixels(c.cx, c.cy, scale),
                                     end = to_pixels(c.x, c.y, scale);
                     const double reach = std::hypot(control.x - from.x, control.y - from.y) +
                                          std::hypot(end.x - control.x, end.y - control.y);
                     // The control polygon is never shorter than the curve, so its length bounds
                     // the work: roughly one piece per 3 pixels, up to 32. A reach of 30 gives 11
                     // pieces.
                     const int pieces = std::clamp(static_cast<int>(reach / 3) + 1, 1, 32);
                     for (int i = 1; i <= pieces; ++i) {
                       const double t = static_cast<double>(i) / pieces, u = 1 - t;
                       to({static_cast<float>(u * u * from.x + 2 * u * t * control.x + t * t * end.x),
                           static_cast<float>(u * u * from.y + 2 * u * t * control.y + t * t * end.y)});
                     }
                   },
               },
               element);
  }
  return out;
}

// An ellipse fitted to the scaled rectangle, with the same minimum radius and corner count rule as
// stroke discs.
std::vector<PathCommand> dot_outline(const RectD& r, double scale) {
  std::vector<PathCommand> out;
  const double cx = (r.x + r.width / 2) * scale, cy = (r.y + r.height / 2) * scale;
  const double rx = std::max(r.width * scale / 2, 0.25), ry = std::max(r.height * scale / 2, 0.25);
  const int steps = std::clamp(static_cast<int>(std::max(rx, ry) * 1.5) + 8, 8, 96);
  for (int k = 0; k < steps; ++k) {
    const double angle = -2 * std::numbers::pi * k / steps;
    const PathPoint at{static_cast<float>(tame_coordinate(cx + rx * std::cos(angle))),
                       static_cast<float>(tame_coordinate(cy + ry * std::sin(angle)))};
    out.push_back(k == 0 ? PathCommand::move_to(at) : PathCommand::line_to(at));
  }
  out.push_back(PathCommand::close());
  return out;
}

// Source-over blending with premultiplied colour in blue, green, red, alpha order.
// Half-transparent red at full coverage on an empty pixel gives 0, 0, 128, 128. The whole outline
// becomes one coverage mask first, so pieces overlapping within it do not darken each other.
void blend_coverage(const std::vector<PathCommand>& commands, const InkColour& colour, std::uint8_t* pixels,
                    std::uint32_t width, std::uint32_t height, std::size_t stride) {
  const double alpha = std::clamp(colour.alpha, 0.0, 1.0);
  if (commands.empty() || alpha <= 0) return;
  const text::PathCoverage coverage = text::rasterise_path_within(commands, width, height);
  const double b = std::clamp(colour.blue, 0.0, 1.0) * alpha, g = std::clamp(colour.green, 0.0, 1.0) * alpha,
               r = std::clamp(colour.red, 0.0, 1.0) * alpha;
  for (std::uint32_t y = 0; y < coverage.height; ++y) {
    // The mask covers only part of the picture, so its rows are offset by its own top and left.
    std::uint8_t* row = pixels + (coverage.top + y) * stride + std::size_t{coverage.left} * 4;
    const std::uint8_t* cover = coverage.bytes.data() + std::size_t{y} * coverage.width;
    for (std::uint32_t x = 0; x < coverage.width; ++x) {
      if (cover[x] == 0) continue;
      const double c = cover[x] / 255.0;
      const double keep = 1 - alpha * c;
      std::uint8_t* d = row + std::size_t{x} * 4;
      d[0] = static_cast<std::uint8_t>(std::lround(std::min(255.0, b * c * 255 + d[0] * keep)));
      d[1] = static_cast<std::uint8_t>(std::lround(std::min(255.0, g * c * 255 + d[1] * keep)));
      d[2] = static_cast<std::uint8_t>(std::lround(std::min(255.0, r * c * 255 + d[2] * keep)));
      d[3] = static_cast<std::uint8_t>(std::lround(std::min(255.0, alpha * c * 255 + d[3] * keep)));
    }
  }
}

}  // namespace

// Paints over what the buffer already holds and never clears it. A null buffer, an empty size or
// rows too short for the width draw nothing; a scale that is not positive and finite counts as 1.
void draw_ink(std::span<const InkOp> ops, std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
              std::size_t bytes_per_row, double scale) {
  if (!pixels || width == 0 || height == 0 || bytes_per_row < std::size_t{width} * 4) return;
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  for (const InkOp& op : ops) {
    std::visit(Overloaded{
                   [&](const FillDot& dot) {
                     blend_coverage(dot_outline(dot.rect, scale), dot.colour, pixels, width, height, bytes_per_row);
                   },
                   [&](const StrokePath& stroke) {
                     if (!stroke.path) return;
                     blend_coverage(stroke_outline(*stroke.path, stroke.width, scale), stroke.colour, pixels, width,
                                    height, bytes_per_row);
                   },
               },
               op);
  }
}

// Takes the requested screen, else the preferred one, else the one last shown; with none of them
// the panel receives no choice.
void AnnotationOverlay::start(std::optional<std::uint32_t> requested) {
  paused = false;
  std::optional<std::uint32_t> choice = requested;
  if (!choice) choice = preferred_screen;
  if (!choice) choice = shown_screen;
  const auto result = panel_->show(choice);
  // When the panel cannot be shown, the earlier screen, window number and shown flag stay as they
  // were, but the pause has already been lifted.
  if (!result) return;
  shown_screen = result->screen;
  window_number = result->window;
  panel_->update(store.snapshot());
  shown = true;
}

}  // namespace corvelin::record::feedback
