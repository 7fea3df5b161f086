#pragma once
// A project's look frozen as geometry for one output format: the canvas style in force, the layout spans, the
// bubble, the screen placement, which video tracks feed which pane and whether sources fill the canvas. Built
// once per composition and format and shared read-only; each frame asks it for the panes to draw.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry/rect.h"
#include "core/look/canvas_style.h"
#include "core/look/layout.h"
#include "core/look/layout_geometry.h"
#include "core/time/time.h"
#include "media/render/geometry/layout_resolver.h"
#include "media/render/geometry/look_geometry.h"
#include "media/render/geometry/pane_placement.h"

namespace corvelin {

struct Clip;
struct Project;
struct ProjectLook;
struct SceneZooms;

// One pane to draw.
struct PaneDraw {
  std::optional<Rect> window;  // the part of the source shown, fractions with the origin top-left; none: all
  PanePlacement placement;

  friend bool operator==(const PaneDraw&, const PaneDraw&) = default;
};

struct LookPlan {
  LookGeometry geometry;
  std::vector<PaneDraw> panes;                      // first drawn first
  std::optional<std::vector<PaneDraw>> next_panes;  // the arrangement cross-faded to, during a dissolve
  double mix = 0;                                   // the next panes' weight, with next panes only

  friend bool operator==(const LookPlan&, const LookPlan&) = default;
};

struct LookScene {
  CanvasStyle canvas;
  LayoutArrangement default_arrangement;  // where no layout span is in force
  std::vector<LayoutSpan> spans;
  LayoutBubble bubble;
  PanePosition screen;                          // the screen source's centre and scale
  std::map<std::size_t, LayoutSource> sources;  // video track index to the pane it feeds
  bool fills = false;

  // None when the project has nothing to lay out in that format.
  static std::optional<LookScene> make(const Project& project, const std::optional<std::string>& format);

  // The panes to draw at `time` on a `width` × `height` canvas. `available` holds the aspect of each source
  // with a picture at that time; `zooms` is the scene's zoom state.
  static LookPlan plan(const LookScene& scene, Time time, const SourceAspects& available, const SceneZooms& zooms,
                       double width, double height);

  // The visual pane's box at `time`, for the arrangement in force (no transition, no reduction to sources).
  static std::optional<Rect> visual_box(const LookScene& scene, Time time, double width, double height);

  // The whole pixels a clip on the visual pane is drawn in: the visual box at the clip's middle, else the canvas.
  static std::pair<double, double> visual_size(const LookScene& scene, const Clip& clip, double width, double height);

  // Whether the layout at `time` (either side of a transition) shows the visual pane.
  static bool shows_visual(const LookScene& scene, Time time);

  friend bool operator==(const LookScene&, const LookScene&) = default;
};

// Whether the look asks for a laid-out canvas at all in that format.
bool draws_layout(const ProjectLook& look, const std::optional<std::string>& format);

}  // namespace corvelin
