#include "ui/paint/painter.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "ui/paint/blend.h"
#include "ui/paint/fill.h"
#include "ui/paint/qt_painter.h"
#include "ui/paint/shadow_mask.h"

namespace corvelin::ui {
namespace {

bool finite(float v) { return std::isfinite(v); }

Bounds device_box(const Bounds& bounds, float scale) {
  return Bounds{{bounds.origin.x * scale, bounds.origin.y * scale},
                {bounds.size.width * scale, bounds.size.height * scale}};
}

}  // namespace

int snap_edge(float edge, float scale) {
  const float device = std::round(edge * scale);
  return std::isnan(device) ? 0 : static_cast<int>(std::clamp(device, -16'777'216.0f, 16'777'216.0f));
}

PixelRect snap_to_pixels(const Bounds& bounds, float scale) {
  return {snap_edge(bounds.origin.x, scale), snap_edge(bounds.origin.y, scale), snap_edge(bounds.right(), scale),
          snap_edge(bounds.bottom(), scale)};
}

// The Qt side of a painter: a QImage over the target's memory with its own painter.
struct Painter::QtSide {
  explicit QtSide(const PixelTarget& target)
      : image(reinterpret_cast<uchar*>(target.pixels), target.width, target.height,
              static_cast<qsizetype>(target.stride * 4), QImage::Format_ARGB32_Premultiplied) {}

  QImage image;
  std::unique_ptr<QPainter> painter;  // over `image`, once the toolkit draws with Qt
};

namespace {

// The one-byte image paths are rasterised into before they are filled, at least `width` x `height`. It
// outlives painters (one a frame): Qt gives an image its raster engine when first painted on, and making
// and ending that engine cost more than the few small paths a frame draws. One a thread, as the painter
// runs on one thread at a time.
QImage& path_coverage(int width, int height) {
  thread_local QImage coverage;
  if (coverage.width() < width || coverage.height() < height) {
    coverage = QImage(std::max(coverage.width(), width), std::max(coverage.height(), height), QImage::Format_Alpha8);
  }
  return coverage;
}

// The coverage of the last few small paths rasterised, with the path and the area it was laid into. A
// path drawn again as it was (the render button's ring, every frame while the render stands still) takes
// it from here: Qt's raster engine costs far more than the blend. Paths are matched point for point,
// exactly, so a kept coverage is only ever what rasterising would make again. One a thread, as the
// scratch image is.
class KeptCoverage {
 public:
  // What a path has that decides its coverage within `area`.
  struct Key {
    Qt::FillRule rule = Qt::WindingFill;
    PixelRect area;
    std::vector<double> points;  // each element's type, x and y

    void assign(const QPainterPath& path, const PixelRect& at) {
      rule = path.fillRule();
      area = at;
      points.clear();
      points.reserve(static_cast<std::size_t>(path.elementCount()) * 3);
      for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        points.push_back(static_cast<double>(e.type));
        points.push_back(e.x);
        points.push_back(e.y);
      }
    }
    bool operator==(const Key& other) const {
      return rule == other.rule && area == other.area && points == other.points;
    }
  };

  static KeptCoverage& here() {
    thread_local KeptCoverage kept;
    return kept;
  }

  // Paths over more pixels than this are drawn rarely enough, and cost enough to keep, to be left out.
  static constexpr int kLargest = 128 * 128;

  Key& key() { return key_; }

  // The coverage kept for `key()`, rows area.width() bytes apart, or null.
  const std::uint8_t* find() {
    for (Entry& entry : entries_) {
      if (!(entry.key == key_)) continue;
      entry.used = ++clock_;
      return entry.coverage.data();
    }
    return nullptr;
  }

  // Keeps `coverage`'s top-left area for `key()` in place of the least recently used.
  void keep(const QImage& coverage) {
    Entry* slot = &entries_.front();
    for (Entry& entry : entries_) {
      if (entry.used < slot->used) slot = &entry;
    }
    std::swap(slot->key, key_);
    slot->used = ++clock_;
    const PixelRect& area = slot->key.area;
    const auto width = static_cast<std::size_t>(area.width());
    slot->coverage.resize(width * static_cast<std::size_t>(area.height()));
    for (int y = 0; y < area.height(); ++y) {
      std::memcpy(slot->coverage.data() + width * static_cast<std::size_t>(y), coverage.constScanLine(y), width);
    }
  }

 private:
  struct Entry {
    Key key;
    std::vector<std::uint8_t> coverage;
    std::uint64_t used = 0;  // 0: never
  };
  std::array<Entry, 8> entries_;
  Key key_;  // the path being drawn
  std::uint64_t clock_ = 0;
};

}  // namespace

struct PainterInternals {
  static Painter::QtSide& qt(Painter& painter) {
    if (!painter.qt_) painter.qt_ = std::make_unique<Painter::QtSide>(painter.target_);
    return *painter.qt_;
  }

  // Fills a path given in device pixels: its coverage is rasterised by Qt, then every covered pixel
  // takes the fill's colour there, as a quad over the path's bounds would have it.
  static void fill(Painter& painter, const QPainterPath& path, const Background& fill) {
    const QRectF bounds = path.boundingRect();
    const PixelRect area = PixelRect{static_cast<int>(std::floor(std::max(bounds.left(), -1e7))),
                                     static_cast<int>(std::floor(std::max(bounds.top(), -1e7))),
                                     static_cast<int>(std::ceil(std::min(bounds.right(), 1e7))),
                                     static_cast<int>(std::ceil(std::min(bounds.bottom(), 1e7)))}
                               .intersect(painter.clip_pixels());
    if (area.empty() || painter.hidden(area)) return;
    const FillShader shader(fill,
                            Bounds{{static_cast<float>(bounds.left()), static_cast<float>(bounds.top())},
                                   {static_cast<float>(bounds.width()), static_cast<float>(bounds.height())}},
                            painter.scale_);
    if (shader.invisible()) return;

    const auto width = static_cast<std::size_t>(area.width());
    KeptCoverage& kept = KeptCoverage::here();
    const bool small = area.width() * area.height() <= KeptCoverage::kLargest;
    const std::uint8_t* known = nullptr;
    if (small) {
      kept.key().assign(path, area);
      known = kept.find();
    }
    const QImage* coverage = nullptr;
    if (known == nullptr) {
      QImage& image = path_coverage(area.width(), area.height());
      // Only the area is read back, so only it need start clear (the image may be far larger).
      for (int y = 0; y < area.height(); ++y) std::memset(image.scanLine(y), 0, width);
      {
        QPainter raster(&image);
        raster.setRenderHint(QPainter::Antialiasing);
        raster.translate(-area.x0, -area.y0);
        raster.fillPath(path, QColor(0, 0, 0, 255));
      }
      if (small) kept.keep(image);
      coverage = &image;
    }

    const float opacity = painter.opacity();
    const std::uint32_t solid = shader.uniform() ? blend::premultiplied(shader.colour(), opacity) : 0;
    for (int y = area.y0; y < area.y1; ++y) {
      const std::uint8_t* covered = known != nullptr ? known + width * static_cast<std::size_t>(y - area.y0)
                                                     : coverage->constScanLine(y - area.y0);
      std::uint32_t* row = painter.target_.row(y) + area.x0;
      if (shader.uniform()) {
        blend::masked_span(row, covered, area.width(), solid);
        continue;
      }
      const float py = static_cast<float>(y) + 0.5f;
      for (int i = 0; i < area.width(); ++i) {
        if (covered[i] == 0) continue;
        blend::pixel(row[i], shader.at(static_cast<float>(area.x0 + i) + 0.5f, py),
                     opacity * static_cast<float>(covered[i]) / 255.0f);
      }
    }
  }

  static QPainter& qt_painter(Painter& painter) {
    Painter::QtSide& side = qt(painter);
    if (!side.painter) side.painter = std::make_unique<QPainter>(&side.image);
    QPainter& qt = *side.painter;
    const PixelRect& clip = painter.clip_pixels();
    if (clip == PixelRect{0, 0, painter.target().width, painter.target().height}) {
      qt.setClipping(false);
    } else {
      qt.setClipRect(QRect(clip.x0, clip.y0, std::max(clip.width(), 0), std::max(clip.height(), 0)));
    }
    qt.setOpacity(painter.opacity());
    return qt;
  }

  static QPainterPath device_path(const Path& path, float scale) {
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    const auto at = [scale](Point p) { return QPointF(p.x * scale, p.y * scale); };
    for (const Path::Segment& segment : path.segments()) {
      switch (segment.verb) {
        case Path::Verb::move: out.moveTo(at(segment.to)); break;
        case Path::Verb::line: out.lineTo(at(segment.to)); break;
        case Path::Verb::curve: out.quadTo(at(segment.control), at(segment.to)); break;
        case Path::Verb::close: out.closeSubpath(); break;
      }
    }
    return out;
  }
};

QPainter& qt_painter(Painter& painter) { return PainterInternals::qt_painter(painter); }

Painter::Painter(PixelTarget target, float scale, ShadowMaskCache* masks)
    : target_(target),
      scale_(finite(scale) && scale > 0 ? scale : 1),
      masks_(masks != nullptr ? masks : &ShadowMaskCache::shared()) {
  clips_.push_back(PixelRect{0, 0, std::max(target.width, 0), std::max(target.height, 0)});
  opacities_.push_back(1);
}

Painter::~Painter() = default;

void Painter::clear(Hsla colour) {
  const std::uint32_t value = blend::premultiplied(to_rgba(colour));
  for (int y = 0; y < target_.height; ++y) blend::fill(target_.row(y), target_.width, value);
}

void Painter::clear(Hsla colour, const OpaqueCover& kept) {
  const std::uint32_t value = blend::premultiplied(to_rgba(colour));
  const PixelRect all{0, 0, std::max(target_.width, 0), std::max(target_.height, 0)};
  // Kept by name: the pieces are a view into it, and a temporary would end before the loop reads them.
  const Uncovered rest = uncovered(all, kept, scale_);
  for (const PixelRect& piece : rest.rects()) {
    for (int y = piece.y0; y < piece.y1; ++y) blend::fill(target_.row(y) + piece.x0, piece.width(), value);
  }
}

void Painter::paint_quad(const Quad& quad) {
  if (!(opacity() > 0)) return;
  const auto shape = QuadShape::snap(quad.bounds, quad.corner_radii, quad.border_widths, scale_);
  if (!shape) return;
  const FillShader fill(quad.background, device_box(quad.bounds, scale_), scale_);
  const Rgba border = shape->bordered() ? to_rgba(quad.border_colour) : Rgba{};
  const bool dashed = quad.border_style == BorderStyle::dashed;
  if (hidden_.empty()) return draw_quad(target_, clip_pixels(), *shape, fill, border, dashed, opacity());
  // Piece by piece where it shows: each pixel comes out as the whole quad would paint it.
  const Uncovered shown = uncovered(shape->pixels().intersect(clip_pixels()), hidden_);
  for (const PixelRect& piece : shown.rects()) draw_quad(target_, piece, *shape, fill, border, dashed, opacity());
}

void Painter::paint_underline(const Bounds& bounds, Hsla colour) {
  Quad quad;
  quad.bounds = bounds;
  quad.background = solid(colour);
  paint_quad(quad);
}

void Painter::paint_shadow(const Bounds& element, const Corners<float>& radii, const BoxShadow& shadow, bool covered) {
  const Rgba colour = to_rgba(shadow.colour);
  if (!(opacity() > 0) || !(colour.a > 0)) return;
  if (!finite(shadow.offset.x) || !finite(shadow.offset.y) || !finite(shadow.blur) || !finite(shadow.spread)) return;
  const auto element_shape = QuadShape::snap(element, radii, {}, scale_);
  if (!element_shape) return;

  // The spread moves every edge out (in, for an inset shadow) and rounded corners with them.
  const float spread = shadow.inset ? -shadow.spread : shadow.spread;
  const Bounds bounds{{element.origin.x + shadow.offset.x - spread, element.origin.y + shadow.offset.y - spread},
                      {element.size.width + 2 * spread, element.size.height + 2 * spread}};
  const auto spread_radius = [spread](float r) { return r > 0 ? std::max(0.0f, r + spread) : 0.0f; };
  const Corners<float> shadow_radii{spread_radius(radii.top_left), spread_radius(radii.top_right),
                                    spread_radius(radii.bottom_right), spread_radius(radii.bottom_left)};
  const auto shape = QuadShape::snap(bounds, shadow_radii, {}, scale_);
  const float diagonal = std::hypot(static_cast<float>(target_.width), static_cast<float>(target_.height));
  const float sigma = std::min(std::max(shadow.blur, 0.0f) * scale_, std::max(diagonal, 1.0f));

  if (shadow.inset) return paint_inset_shadow(*element_shape, shape ? &*shape : nullptr, sigma, colour);
  if (!shape) return;
  if (sigma == 0) {
    if (hidden(shape->pixels().intersect(clip_pixels()))) return;
    draw_quad(target_, clip_pixels(), *shape, FillShader(solid(shadow.colour), {}, scale_), {}, false, opacity());
    return;
  }
  // Under an opaque element drawn next at full opacity the shadow would never be seen.
  const bool hidden = covered && opacity() >= 1;
  paint_outer_shadow(*shape, sigma, colour, hidden ? &*element_shape : nullptr);
}

void Painter::paint_outer_shadow(const QuadShape& shape, float sigma, const Rgba& colour, const QuadShape* above) {
  const BlurredRect rect{static_cast<int>(shape.width()), static_cast<int>(shape.height()), shape.radii, sigma};
  const int margin = shadow_margin(sigma);
  const PixelRect covered = shape.pixels();
  const PixelRect reach{covered.x0 - margin, covered.y0 - margin, covered.x1 + margin, covered.y1 + margin};
  const std::shared_ptr<const ShadowMask> mask = masks_->worth_caching(rect) ? masks_->get(rect) : nullptr;
  PixelRect area = reach.intersect(clip_pixels());
  if (mask) {
    area = area.intersect({reach.x0 + mask->x0, reach.y0 + mask->y0, reach.x0 + mask->x1, reach.y0 + mask->y1});
  }
  if (area.empty() || hidden(area)) return;
  const std::uint32_t src = blend::premultiplied(colour, opacity());

  // What the element above will cover whole: all of its box but the corners' squares.
  PixelRect hidden{};
  int corner = 0;
  if (above != nullptr) {
    hidden = above->pixels();
    const Corners<float>& r = above->radii;
    corner = static_cast<int>(std::ceil(std::max({r.top_left, r.top_right, r.bottom_right, r.bottom_left})));
  }
  if (!mask) coverage_.resize(static_cast<std::size_t>(area.width()));
  const auto draw = [&](int y, int x0, int x1) {
    if (x0 >= x1) return;
    if (mask) {
      return blend::masked_span(target_.row(y) + x0, mask->row(y - reach.y0) + (x0 - reach.x0), x1 - x0, src);
    }
    // Too big to keep: only the visible pixels are worked out.
    const float py = static_cast<float>(y - covered.y0) + 0.5f;
    for (int x = x0; x < x1; ++x) {
      coverage_[x - x0] = static_cast<std::uint8_t>(
          blend::to_byte(blurred_coverage(rect, static_cast<float>(x - covered.x0) + 0.5f, py)));
    }
    blend::masked_span(target_.row(y) + x0, coverage_.data(), x1 - x0, src);
  };
  // The columns of row y the element above leaves to the shadow: area.x0 up to the first, the second up to
  // area.x1.
  const auto gap = [&](int y) {
    if (y < hidden.y0 || y >= hidden.y1) return std::pair{area.x1, area.x1};
    const bool by_corner = y < hidden.y0 + corner || y >= hidden.y1 - corner;
    const int skip0 = std::clamp(by_corner ? hidden.x0 + corner : hidden.x0, area.x0, area.x1);
    return std::pair{skip0, std::clamp(by_corner ? hidden.x1 - corner : hidden.x1, skip0, area.x1)};
  };
  // Each row is read and written once, a target's width from the last and often only a few cache lines
  // long, too short for the processor to see the next coming: a row some way ahead is asked for now.
  constexpr int kAhead = 4;
  const auto fetch = [&](int y, int x0, int x1) {
    const std::uint32_t* words = target_.row(y);
    for (int x = x0; x < x1; x += 16) __builtin_prefetch(words + x, 1);
    if (!mask) return;
    const std::uint8_t* coverage = mask->row(y - reach.y0);
    for (int x = x0; x < x1; x += 64) __builtin_prefetch(coverage + (x - reach.x0), 0);
  };
  for (int y = area.y0; y < area.y1; ++y) {
    if (y + kAhead < area.y1) {
      const auto [ahead0, ahead1] = gap(y + kAhead);
      fetch(y + kAhead, area.x0, ahead0);
      fetch(y + kAhead, ahead1, area.x1);
    }
    const auto [skip0, skip1] = gap(y);
    draw(y, area.x0, skip0);
    draw(y, skip1, area.x1);
  }
}

void Painter::paint_inset_shadow(const QuadShape& element, const QuadShape* shadow, float sigma, const Rgba& colour) {
  const PixelRect area = element.pixels().intersect(clip_pixels());
  if (area.empty() || hidden(area)) return;
  const std::uint32_t src = blend::premultiplied(colour, opacity());

  // The shadow is what the shadow's shape, blurred, leaves uncovered inside the element's outline.
  const OutlineCoverage inside(element);
  std::optional<OutlineCoverage> sharp;
  std::shared_ptr<const ShadowMask> mask;
  std::optional<BlurredRect> rect;
  PixelRect reach;
  if (shadow != nullptr && sigma == 0) {
    sharp.emplace(*shadow);
    reach = shadow->pixels();
  } else if (shadow != nullptr) {
    rect = BlurredRect{static_cast<int>(shadow->width()), static_cast<int>(shadow->height()), shadow->radii, sigma};
    const int margin = shadow_margin(sigma);
    const PixelRect covered = shadow->pixels();
    reach = {covered.x0 - margin, covered.y0 - margin, covered.x1 + margin, covered.y1 + margin};
    if (masks_->worth_caching(*rect)) mask = masks_->get(*rect);
  }
  // Deep inside the shadow's shape nothing is left: those pixels need no work. A blurred shape hides what
  // lies its corners' radius and its blur's reach inside every edge. A sharp one covers all but its corners'
  // squares and its edge pixels wholly, so it hides a cross: `wide`, the rows clear of the corners but for
  // their ends, and `tall`, the columns clear of them but for theirs; a row in both leaves out `wide`'s span.
  PixelRect wide{};
  PixelRect tall{};
  if (shadow != nullptr) {
    const Corners<float>& r = shadow->radii;
    const int depth = static_cast<int>(std::ceil(std::max({r.top_left, r.top_right, r.bottom_right, r.bottom_left}))) +
                      (rect ? shadow_margin(sigma) : 0) + 1;
    const PixelRect whole = shadow->pixels();
    tall = {whole.x0 + depth, whole.y0 + depth, whole.x1 - depth, whole.y1 - depth};
    wide = tall;
    if (sharp) {
      wide = {whole.x0 + 1, whole.y0 + depth, whole.x1 - 1, whole.y1 - depth};
      tall = {whole.x0 + depth, whole.y0 + 1, whole.x1 - depth, whole.y1 - 1};
    }
  }
  coverage_.resize(static_cast<std::size_t>(area.width()) * 2);
  std::uint8_t* row = coverage_.data();
  std::uint8_t* shaded = row + area.width();
  // Columns x0 up to x1 of row y.
  const auto draw = [&](int y, int x0, int x1) {
    if (x0 >= x1) return;
    inside.row(y, x0, x1, row);
    const PixelRect part = PixelRect{x0, y, x1, y + 1}.intersect(reach);
    if (shadow != nullptr && !part.empty()) {
      const int offset = part.x0 - x0;
      if (sharp) {
        sharp->row(y, part.x0, part.x1, shaded);
      } else if (mask) {
        std::copy_n(mask->row(y - reach.y0) + (part.x0 - reach.x0), part.width(), shaded);
      } else {
        const float py = static_cast<float>(y - shadow->pixels().y0) + 0.5f;
        for (int x = part.x0; x < part.x1; ++x) {
          shaded[x - part.x0] = static_cast<std::uint8_t>(
              blend::to_byte(blurred_coverage(*rect, static_cast<float>(x - shadow->pixels().x0) + 0.5f, py)));
        }
      }
      for (int i = 0; i < part.width(); ++i) {
        row[offset + i] = static_cast<std::uint8_t>(blend::byte_mul(row[offset + i], 255u - shaded[i]));
      }
    }
    blend::masked_span(target_.row(y) + x0, row, x1 - x0, src);
  };
  for (int y = area.y0; y < area.y1; ++y) {
    const PixelRect& hidden = y >= wide.y0 && y < wide.y1 ? wide : tall;
    if (y < hidden.y0 || y >= hidden.y1 || hidden.x0 >= hidden.x1) {
      draw(y, area.x0, area.x1);
      continue;
    }
    const int skip0 = std::clamp(hidden.x0, area.x0, area.x1);
    const int skip1 = std::clamp(hidden.x1, skip0, area.x1);
    draw(y, area.x0, skip0);
    draw(y, skip1, area.x1);
  }
}

void Painter::fill_path(const Path& path, const Background& fill) {
  if (!(opacity() > 0) || path.point_count() < 2 || !path.finite()) return;
  PainterInternals::fill(*this, PainterInternals::device_path(path, scale_), fill);
}

void Painter::stroke_path(const Path& path, float width, Hsla colour) {
  if (!(opacity() > 0) || path.point_count() < 2 || !path.finite() || !(width > 0) || !finite(width)) return;
  QPainterPathStroker stroker;
  stroker.setWidth(width * scale_);
  stroker.setCapStyle(Qt::FlatCap);
  stroker.setJoinStyle(Qt::MiterJoin);
  PainterInternals::fill(*this, stroker.createStroke(PainterInternals::device_path(path, scale_)), solid(colour));
}

void Painter::push_clip(const Bounds& bounds) {
  const bool placed = finite(bounds.origin.x) && finite(bounds.origin.y) && finite(bounds.size.width) &&
                      finite(bounds.size.height) && bounds.size.width > 0 && bounds.size.height > 0;
  // A clip that cannot be placed hides what it holds.
  clips_.push_back(placed ? snap_to_pixels(bounds, scale_).intersect(clip_pixels()) : PixelRect{});
}

void Painter::push_clip(const Bounds& bounds, const Corners<float>& radii) {
  push_clip(bounds);
  const auto rounds = [](float r) { return r > 0; };  // NaN: square
  if (!rounds(radii.top_left) && !rounds(radii.top_right) && !rounds(radii.bottom_right) &&
      !rounds(radii.bottom_left)) {
    return;
  }
  const PixelRect& area = clip_pixels();
  const auto shape = QuadShape::snap(bounds, radii, {}, scale_);
  if (area.empty() || !shape || !shape->rounded()) return;
  const RoundedClip clip{clips_.size(), corner_spans_.size(), corner_pixels_.size()};
  const OutlineCoverage outline(*shape);
  // The pixels a corner's arc can leave out lie within its radius and a pixel of both edges meeting there:
  // only those rows' ends are looked at, and of them only the pixels the shape does not cover wholly kept.
  const auto reach = [](float r) { return r > 0 ? static_cast<int>(std::ceil(r)) + 1 : 0; };
  const Corners<float>& r = shape->radii;
  const PixelRect box = shape->pixels();
  const auto keep = [&](int y, int x0, int x1) {
    x0 = std::max(x0, area.x0);
    x1 = std::min(x1, area.x1);
    if (x0 >= x1) return;
    coverage_.resize(static_cast<std::size_t>(x1 - x0));
    outline.row(y, x0, x1, coverage_.data());
    const std::uint32_t* pixels = target_.row(y);
    for (int x = x0; x < x1;) {
      if (coverage_[x - x0] == 255) {
        ++x;
        continue;
      }
      const int from = x;
      while (x < x1 && coverage_[x - x0] != 255) {
        corner_pixels_.push_back(pixels[x]);
        corner_coverage_.push_back(coverage_[x - x0]);
        ++x;
      }
      corner_spans_.push_back({y, from, x});
    }
  };
  const auto row = [&](int y) {
    const bool top = y < box.y0 + std::max(reach(r.top_left), reach(r.top_right));
    const bool bottom = y >= box.y1 - std::max(reach(r.bottom_left), reach(r.bottom_right));
    const int left = std::max(top ? reach(r.top_left) : 0, bottom ? reach(r.bottom_left) : 0);
    const int right = std::max(top ? reach(r.top_right) : 0, bottom ? reach(r.bottom_right) : 0);
    if (box.x0 + left >= box.x1 - right) return keep(y, box.x0, box.x1);
    keep(y, box.x0, box.x0 + left);
    keep(y, box.x1 - right, box.x1);
  };
  const int top_end = std::min(box.y0 + std::max(reach(r.top_left), reach(r.top_right)), box.y1);
  const int bottom_begin = std::max(box.y1 - std::max(reach(r.bottom_left), reach(r.bottom_right)), top_end);
  for (int y = std::max(area.y0, box.y0); y < std::min(area.y1, top_end); ++y) row(y);
  for (int y = std::max(area.y0, bottom_begin); y < std::min(area.y1, box.y1); ++y) row(y);
  if (corner_spans_.size() > clip.spans) rounded_.push_back(clip);
}

void Painter::push_clip(const PixelRect& pixels) { clips_.push_back(pixels.intersect(clip_pixels())); }

void Painter::pop_clip() {
  assert(clips_.size() > 1 && "a clip popped that was never pushed");
  if (clips_.size() <= 1) return;
  if (!rounded_.empty() && rounded_.back().depth == clips_.size()) put_back_corners();
  clips_.pop_back();
}

// What was drawn under the innermost rounded clip's corners is masked by the shape's coverage: the
// kept pixels where it leaves them out, the two mixed where it covers them in part, as a layer masked
// by the shape and laid over them would come out.
void Painter::put_back_corners() {
  const RoundedClip clip = rounded_.back();
  rounded_.pop_back();
  const std::uint32_t* kept = corner_pixels_.data() + clip.pixels;
  const std::uint8_t* covered = corner_coverage_.data() + clip.pixels;
  for (std::size_t i = clip.spans; i < corner_spans_.size(); ++i) {
    const CornerSpan& span = corner_spans_[i];
    std::uint32_t* row = target_.row(span.y);
    for (int x = span.x0; x < span.x1; ++x, ++kept, ++covered) {
      row[x] = *covered == 0 ? *kept : blend::interpolate(*kept, row[x], *covered);
    }
  }
  corner_spans_.resize(clip.spans);
  corner_pixels_.resize(clip.pixels);
  corner_coverage_.resize(clip.pixels);
}

void Painter::push_opacity(float value) {
  const float factor = std::isnan(value) ? 1.0f : std::clamp(value, 0.0f, 1.0f);
  opacities_.push_back(opacity() * factor);
}

void Painter::pop_opacity() {
  assert(opacities_.size() > 1 && "an opacity popped that was never pushed");
  if (opacities_.size() > 1) opacities_.pop_back();
}

void Painter::push_hidden(const OpaqueCover& cover) {
  hidden_marks_.push_back(hidden_.size());
  const PixelRect all{0, 0, std::max(target_.width, 0), std::max(target_.height, 0)};
  for (const CoverRect& c : cover.rects()) {
    const PixelRect hole = c.pixels(scale_).intersect(all);
    if (!hole.empty()) hidden_.push_back(hole);
  }
}

void Painter::pop_hidden() {
  assert(!hidden_marks_.empty() && "a hidden cover popped that was never pushed");
  if (hidden_marks_.empty()) return;
  hidden_.resize(hidden_marks_.back());
  hidden_marks_.pop_back();
}

bool Painter::hidden(const PixelRect& area) const {
  for (const PixelRect& hole : hidden_) {
    if (area.x0 >= hole.x0 && area.y0 >= hole.y0 && area.x1 <= hole.x1 && area.y1 <= hole.y1) return true;
  }
  return false;
}

Bounds Painter::content_mask() const {
  const PixelRect& clip = clip_pixels();
  return Bounds{{static_cast<float>(clip.x0) / scale_, static_cast<float>(clip.y0) / scale_},
                {static_cast<float>(std::max(clip.width(), 0)) / scale_,
                 static_cast<float>(std::max(clip.height(), 0)) / scale_}};
}

}  // namespace corvelin::ui
