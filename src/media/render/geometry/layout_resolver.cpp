/*
 * Turns layout clips into timed spans, picks the arrangements in play at a time, and places their
 * panes in canvas pixels. Data runs one way: spans feeds sample, and a sample goes to
 * moving_placements, which calls placements for both of its ends and interpolates between them. A
 * split arrangement takes over completely, while otherwise a base and an overlay are placed
 * independently. A pane without a known aspect or without area is left out rather than reported.
 * Nothing is kept between calls.
 */
#include "media/render/geometry/layout_resolver.h"

#include <algorithm>
#include <cmath>

#include "core/look/layout_presets.h"
#include "core/model/project.h"
#include "media/image/geometry.h"

namespace corvelin {

namespace {

// Tolerance in seconds: a span's end and another's start this close count as touching, so rounding
// can't open a gap between neighbours.
constexpr double kAbutting = 1e-9;

// The transition's length in seconds, at most half a span too short for both an entry and an exit.
double transition_length(const LayoutSpan& span) {
  const double length = span.transition.resolved_duration().seconds();
  const double d = span.end - span.start;
  // A span of 1 s with a 2 s transition gets 0.5 s for its entry and 0.5 s for its exit, so the
  // two can't overlap.
  return d < 2 * length ? d / 2 : length;
}

// The framing's radius is a fraction of the box's shorter side, capped at half of it: 0.8 on a
// side of 1080 gives 540, not 864. Circles and pills ignore the framing and take the full half.
double corner_radius(LayoutShape shape, const Rect& box, const ItemFraming& framing) {
  const double m = std::min(box.width, box.height);
  // Written as a negation so that a NaN side also ends here.
  if (!(m > 0)) return 0;
  switch (shape) {
    case LayoutShape::rect: return 0;
    case LayoutShape::rounded:
      return std::isfinite(framing.cornerRadius) && framing.cornerRadius > 0 ? m * std::min(framing.cornerRadius, 0.5)
                                                                             : 0;
    case LayoutShape::circle:
    case LayoutShape::pill: break;
  }
  return m * 0.5;
}

// What base_placement needs, for a base pane and for a split half alike. The pointers are borrowed
// from the arrangement and the geometry, which must outlive the pane. A frame decides both fit and
// shape; without one, shape applies, and without that the pane is rounded.
struct BasePane {
  LayoutSource source = LayoutSource::screen;
  PanePlacementRole role = PanePlacementRole::Base;
  Rect rect;
  const LayoutFrame* frame = nullptr;
  std::optional<LayoutShape> shape;
  double aspect = 0;
  PanePosition position;
  const std::optional<Rect>* fill = nullptr;
};

std::optional<PanePlacement> base_placement(const BasePane& pane, const LookGeometry& geometry) {
  if (!has_area(pane.rect)) return std::nullopt;
  std::optional<LayoutFrame> frame;
  if (pane.frame) frame = pane.frame->sanitized();
  Rect box;
  bool fills = false;
  // A circle takes its whole frame whatever its fit says, so the source's aspect plays no part in
  // the box.
  if (frame && (frame->fit == LayoutFit::fill || frame->shape == LayoutShape::circle)) {
    box = pane.rect;
    fills = true;
  } else {
    double aspect = pane.aspect;
    if (pane.fill && *pane.fill) {
      const Rect& window = **pane.fill;
      if (window.width != 0 && window.height != 0) {
        // The fill window shows only a part of the source, so the pane takes that part's aspect:
        // 16:9 through a window of 0.5 × 1 becomes 8:9. A window with a zero side, or a result
        // that isn't finite and positive, leaves the aspect alone.
        const double reframed = aspect * std::abs(window.width / window.height);
        if (std::isfinite(reframed) && reframed > 0) aspect = reframed;
      }
    }
    box = LookGeometry::base_rect(pane.rect, pane.position, aspect, geometry.width, geometry.height);
  }
  if (!has_area(box)) return std::nullopt;
  const LayoutShape shape = frame ? frame->shape : pane.shape.value_or(LayoutShape::rounded);
  PanePlacement placement;
  placement.rect = box;
  placement.corner_radius = corner_radius(shape, box, framing_of(geometry.canvas, pane.source));
  // The base and split panes follow a zoom fully; an overlay stays out of it.
  placement.zoom_weight = pane.role == PanePlacementRole::Overlay ? 0 : 1;
  placement.source = pane.source;
  placement.role = pane.role;
  placement.fills = fills;
  return placement;
}

// An overlay without a frame is sized as a bubble against the whole canvas. With a frame it is
// laid out inside the content area, and the frame's shape replaces the bubble's. Mirroring comes
// from the bubble in both cases.
std::optional<PanePlacement> overlay_placement(const LayoutOverlay& overlay, double aspect,
                                               const LookGeometry& geometry) {
  const ItemFraming& framing = framing_of(geometry.canvas, overlay.source);
  Rect box;
  LayoutShape shape = overlay.bubble.shape;
  bool filled = false;
  if (!overlay.frame) {
    box = LookGeometry::bubble_rect(overlay.bubble, geometry.width, geometry.height, aspect, framing.shadow);
  } else {
    const Rect area = LookGeometry::content_rect(geometry.canvas, geometry.width, geometry.height, 1);
    const LayoutFrame frame = overlay.frame->sanitized();
    const Rect framed = rect(frame, area);
    shape = frame.shape;
    if (frame.fit == LayoutFit::fill || frame.shape == LayoutShape::circle) {
      box = framed;
      filled = true;
    } else {
      if (!has_area(framed)) return std::nullopt;
      box = LookGeometry::base_rect(framed, PanePosition{}, aspect, geometry.width, geometry.height);
    }
  }
  if (!has_area(box)) return std::nullopt;
  PanePlacement placement;
  placement.rect = box;
  placement.corner_radius = corner_radius(shape, box, framing);
  placement.zoom_weight = 0;
  placement.source = overlay.source;
  placement.role = PanePlacementRole::Overlay;
  // An unframed circle bubble fills its box too, though filled is set only on the framed path.
  placement.fills = filled || shape == LayoutShape::circle;
  placement.mirrored = overlay.bubble.mirrored;
  return placement;
}

// Only the screen is reframed by the fill window. The result points into geometry, so it is valid
// only as long as that object is.
const std::optional<Rect>* fill_for(LayoutSource source, const LookGeometry& geometry) {
  return source == LayoutSource::screen ? &geometry.fill : nullptr;
}

// The first match wins, and the pointer holds only while the vector is unchanged.
const PanePlacement* pane_for(const std::vector<PanePlacement>& panes, LayoutSource source) {
  for (const PanePlacement& pane : panes)
    if (pane.source == source) return &pane;
  return nullptr;
}

const PanePlacement* first_overlay(const std::vector<PanePlacement>& panes) {
  for (const PanePlacement& pane : panes)
    if (pane.role == PanePlacementRole::Overlay) return &pane;
  return nullptr;
}

void move_to_end(std::vector<LayoutSource>& order, LayoutSource source) {
  // Removing the old entry first keeps the source from being listed twice, which would draw its
  // pane twice.
  std::erase(order, source);
  order.push_back(source);
}

// An infinite origin stays where it is rather than turning into NaN.
double blend_origin(double from, double to, double p) {
  if (std::isinf(from)) return from;
  if (std::isinf(to)) return to;
  return from + (to - from) * p;
}

double blend(double from, double to, double p) { return from + (to - from) * p; }

}  // namespace

bool LayoutSample::is_settled(const LayoutSample& sample) {
  // The margin counts a progress that falls a rounding error short of 1 as finished.
  return sample.from == sample.to || sample.progress >= 0.999999999;
}

namespace layout_resolver {

// 3c² - 2c³ has no slope at 0 and 1, so movement starts and stops softly: 0.25 gives 0.15625 and
// 0.5 gives 0.5.
double smoothstep(double x) {
  if (!std::isfinite(x)) return 0;
  const double c = std::clamp(x, 0.0, 1.0);
  return c * c * (3 - 2 * c);
}

std::vector<LayoutSpan> spans(const Project& project, const LayoutBubble& bubble, AvailableSources available) {
  std::vector<LayoutSpan> result;
  const Track* track = project.layout_track();
  if (!track) return result;
  for (const Clip& clip : track->clips) {
    const LayoutRegion* region = clip.content.as_layout();
    if (!region || !clip.enabled) continue;
    // The arrangement is resolved here, so a change to the bubble or the available sources needs a
    // new call to spans.
    result.push_back(LayoutSpan{resolved(region->choice(), bubble, available), region->transition, clip.start.seconds(),
                                end_of(clip).seconds()});
  }
  // The order matters to sample: where spans overlap, it takes the first that contains the time,
  // hence the one that started earliest.
  std::stable_sort(result.begin(), result.end(),
                   [](const LayoutSpan& a, const LayoutSpan& b) { return a.start < b.start; });
  return result;
}

// A span is in force from its start up to but not including its end, so at a shared boundary the
// later one applies. Its entry comes from the touching span before it, or from base; its exit goes
// to base only when nothing touches its end.
LayoutSample sample(const std::vector<LayoutSpan>& spans, const LayoutArrangement& base, double time) {
  const LayoutSample still{base, base, 1, false};
  if (!std::isfinite(time)) return still;
  const auto in_force =
      std::find_if(spans.begin(), spans.end(), [&](const LayoutSpan& s) { return s.start <= time && time < s.end; });
  if (in_force == spans.end()) return still;
  const LayoutSpan& span = *in_force;
  const double d = span.end - span.start;
  const double e = transition_length(span);
  const double local = time - span.start;
  const bool dissolve = span.transition.style == LayoutTransitionStyle::dissolve;
  const LayoutSample settled{span.arrangement, span.arrangement, 1, false};
  // Without a length there is no transition to show, and the divisions by e below would fail.
  if (e <= 0) return settled;
  const auto other = [&](auto&& touches) {
    // Spans are told apart by address, so another span with equal values still counts as a
    // neighbour.
    for (const LayoutSpan& s : spans)
      if (&s != &span && touches(s)) return &s;
    return static_cast<const LayoutSpan*>(nullptr);
  };
  if (local < e) {
    const LayoutSpan* before = other([&](const LayoutSpan& s) { return std::abs(s.end - span.start) <= kAbutting; });
    return LayoutSample{before ? before->arrangement : base, span.arrangement, smoothstep(local / e), dissolve};
  }
  // A touching successor plays the change as its own entry, so an exit here would show it twice.
  // Otherwise a span from 3 to 5 with a 1 s transition is, at 4.5, (1.5 - 1) / 1 = 0.5 of the way
  // out.
  const LayoutSpan* after = other([&](const LayoutSpan& s) { return std::abs(s.start - span.end) <= kAbutting; });
  if (!after && local > d - e) return LayoutSample{span.arrangement, base, smoothstep((local - (d - e)) / e), dissolve};
  return settled;
}

std::vector<PanePlacement> placements(const LayoutArrangement& arrangement, const SourceAspects& aspects,
                                      const LookGeometry& geometry) {
  const LayoutArrangement a = arrangement.sanitized();
  std::vector<PanePlacement> result;
  const auto add = [&](std::optional<PanePlacement> placement) {
    if (placement) result.push_back(*placement);
  };
  if (a.split) {
    const Rect area = LookGeometry::content_rect(geometry.canvas, geometry.width, geometry.height, 1);
    const auto [first, second] = rects(*a.split, area);
    // A half whose source has no aspect stays empty; the other half isn't widened to take its
    // room.
    const auto split_pane = [&](LayoutSource source, const Rect& r, const std::optional<LayoutFrame>& frame) {
      const auto aspect = aspects.find(source);
      if (aspect == aspects.end()) return;
      BasePane pane{source,         PanePlacementRole::Split,  r, nullptr, std::nullopt, aspect->second,
                    PanePosition{}, fill_for(source, geometry)};
      // Only the shape is handed on. The frame's place is already in the rectangle from rects, and
      // its fit is not applied.
      if (frame) pane.shape = frame->sanitized().shape;
      add(base_placement(pane, geometry));
    };
    split_pane(a.split->first, first, a.split->firstFrame);
    split_pane(a.split->second, second, a.split->secondFrame);
    return result;
  }
  if (a.base) {
    const auto aspect = aspects.find(*a.base);
    if (aspect != aspects.end()) {
      // The user's position and scale apply to the screen only while no frame places it. The scale
      // also goes to content_rect, since a larger screen needs a deeper inset for its shadow.
      const bool screen_placed = *a.base == LayoutSource::screen && !a.baseFrame;
      const PanePosition position =
          screen_placed ? PanePosition{geometry.screen_center_x, geometry.screen_center_y, geometry.screen_scale}
                        : PanePosition{};
      const Rect area = LookGeometry::content_rect(geometry.canvas, geometry.width, geometry.height,
                                                   screen_placed ? geometry.screen_scale : 1);
      const Rect r = a.baseFrame ? rect(*a.baseFrame, area) : area;
      const BasePane pane{*a.base,      PanePlacementRole::Base, r,        a.baseFrame ? &*a.baseFrame : nullptr,
                          std::nullopt, aspect->second,          position, fill_for(*a.base, geometry)};
      add(base_placement(pane, geometry));
    }
  }
  // Added after the base, so it lies in front, and placed even when the base had no aspect.
  if (a.overlay && a.overlay->bubble.visible) {
    const auto aspect = aspects.find(a.overlay->source);
    if (aspect != aspects.end()) add(overlay_placement(*a.overlay, aspect->second, geometry));
  }
  return result;
}

std::vector<PanePlacement> moving_placements(const LayoutSample& sample, const SourceAspects& aspects,
                                             const LookGeometry& geometry) {
  // A NaN would pass through the clamp and spoil the interpolated numbers, so it counts as the
  // start.
  const double p = std::isnan(sample.progress) ? 0 : std::clamp(sample.progress, 0.0, 1.0);
  const std::vector<PanePlacement> from = placements(sample.from, aspects, geometry);
  const std::vector<PanePlacement> to = placements(sample.to, aspects, geometry);

  // Back to front: panes that are leaving, then those of the target in its own order. Overlays
  // then move to the front, the target's last, so a bubble isn't covered while it appears or goes.
  std::vector<LayoutSource> order;
  for (const PanePlacement& pane : from)
    if (!pane_for(to, pane.source)) order.push_back(pane.source);
  for (const PanePlacement& pane : to) order.push_back(pane.source);
  if (const PanePlacement* overlay = first_overlay(from)) move_to_end(order, overlay->source);
  if (const PanePlacement* overlay = first_overlay(to)) move_to_end(order, overlay->source);

  std::vector<PanePlacement> result;
  for (const LayoutSource source : order) {
    const PanePlacement* a = pane_for(from, source);
    const PanePlacement* b = pane_for(to, source);
    if (!a && !b) continue;
    const PanePlacement& existing = b ? *b : *a;
    PanePlacement replacement = existing;
    if (!(source == LayoutSource::visual && existing.role == PanePlacementRole::Base))
      replacement = PanePlacement::off_canvas(existing, geometry.canvas, geometry.width);
    const PanePlacement& start = a ? *a : replacement;
    const PanePlacement& end = b ? *b : replacement;
    // Standardizing turns negative sizes into positive ones with the matching origin; otherwise x
    // could be the left edge at one end and the right edge at the other.
    const Rect s = image::standardized(start.rect);
    const Rect e = image::standardized(end.rect);

    PanePlacement pane;
    pane.rect = Rect{blend_origin(s.x, e.x, p), blend_origin(s.y, e.y, p),
                     blend(std::abs(s.width), std::abs(e.width), p), blend(std::abs(s.height), std::abs(e.height), p)};
    pane.corner_radius = blend(start.corner_radius, end.corner_radius, p);
    pane.zoom_weight = blend(start.zoom_weight, end.zoom_weight, p);
    pane.source = source;
    // A missing end agrees with any role, so a bubble sliding in stays an overlay. A pane going
    // from base to overlay matches neither and becomes a split pane.
    const auto every = [&](PanePlacementRole role) { return (!a || a->role == role) && (!b || b->role == role); };
    pane.role = every(PanePlacementRole::Overlay) ? PanePlacementRole::Overlay
                : every(PanePlacementRole::Base)  ? PanePlacementRole::Base
                                                  : PanePlacementRole::Split;
    // On the way the box need not have the source's aspect, so the picture must fill it.
    pane.fills = true;
    // A flag can't be blended, so it switches at the midpoint.
    pane.mirrored = p >= 0.5 ? end.mirrored : start.mirrored;
    result.push_back(pane);
  }
  return result;
}

// Follows the same precedence as placements: a split hides base and overlay. An overlay without a
// frame has no box here, as its bubble can't be sized without an aspect.
std::optional<Rect> pane_box(const LayoutArrangement& arrangement, LayoutSource source, const LookGeometry& geometry) {
  const LayoutArrangement a = arrangement.sanitized();
  const Rect area = LookGeometry::content_rect(geometry.canvas, geometry.width, geometry.height, 1);
  if (a.split) {
    const auto [first, second] = rects(*a.split, area);
    if (a.split->first == source) return first;
    if (a.split->second == source) return second;
    return std::nullopt;
  }
  if (a.base == source) return a.baseFrame ? rect(*a.baseFrame, area) : area;
  if (a.overlay && a.overlay->source == source && a.overlay->frame) return rect(a.overlay->frame->sanitized(), area);
  return std::nullopt;
}

}  // namespace layout_resolver

}  // namespace corvelin
