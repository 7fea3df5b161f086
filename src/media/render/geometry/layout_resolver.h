#pragma once
// Where a look's panes lie on the canvas at any moment: the Layout track as timed spans, the arrangements
// and eased progress of the transition at a time, and the panes of an arrangement (or of a movement between
// two) placed in canvas pixels. Pure functions of plain values; bad numbers are clamped, nothing fails.

#include <map>
#include <optional>
#include <vector>

#include "core/geometry/rect.h"
#include "core/look/layout.h"
#include "core/look/layout_geometry.h"
#include "media/render/geometry/look_geometry.h"
#include "media/render/geometry/pane_placement.h"

namespace corvelin {

struct Project;

// One enabled layout region placed in time, in seconds.
struct LayoutSpan {
  LayoutArrangement arrangement;
  LayoutTransition transition;
  double start = 0;
  double end = 0;
  friend bool operator==(const LayoutSpan&, const LayoutSpan&) = default;
};

// The layout at one time: a transition from `from` to `to` at eased `progress`; both the same arrangement
// with progress 1 when nothing is changing.
struct LayoutSample {
  LayoutArrangement from;
  LayoutArrangement to;
  double progress = 1;
  bool dissolve = false;  // a cross-fade of the two arrangements rather than a movement of panes

  // No transition is in progress: it has (all but) finished, or it changes nothing.
  static bool is_settled(const LayoutSample& sample);
  friend bool operator==(const LayoutSample&, const LayoutSample&) = default;
};

// The aspect (width over height) of each source that has a picture at the time.
using SourceAspects = std::map<LayoutSource, double>;

namespace layout_resolver {

// The enabled layout regions of the project's Layout track, resolved with `bubble` and `available`, sorted by
// start (equal starts keep track order).
std::vector<LayoutSpan> spans(const Project& project, const LayoutBubble& bubble, AvailableSources available);

// The sample at `time` seconds; `base` shows where no span is in force.
LayoutSample sample(const std::vector<LayoutSpan>& spans, const LayoutArrangement& base, double time);

// The panes of one arrangement, back to front.
std::vector<PanePlacement> placements(const LayoutArrangement& arrangement, const SourceAspects& aspects,
                                      const LookGeometry& geometry);

// The panes of a moving transition, interpolated at the sample's progress, back to front.
std::vector<PanePlacement> moving_placements(const LayoutSample& sample, const SourceAspects& aspects,
                                             const LookGeometry& geometry);

// The area the pane showing `source` may occupy, without the source's aspect, screen position or fill window.
std::optional<Rect> pane_box(const LayoutArrangement& arrangement, LayoutSource source, const LookGeometry& geometry);

// 0 when not finite, else the eased value of `x` clamped to 0..1.
double smoothstep(double x);

}  // namespace layout_resolver

}  // namespace corvelin
