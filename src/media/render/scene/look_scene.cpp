/*
 * Turns a project's look and layout clips into a scene of timed arrangements, and that scene into
 * the panes to draw at a given moment. `make` reads the project once and settles the canvas, the
 * sources, the spans and the arrangement used between spans. `plan` then samples the scene at a
 * time, drops what has no source, places the panes and gives each its window into the picture. The
 * remaining queries tell where, how large and whether the visual source appears, from the same
 * scene.
 */
#include "media/render/scene/look_scene.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/look/layout_presets.h"
#include "core/look/project_look.h"
#include "core/model/project.h"
#include "media/image/geometry.h"
#include "media/plan/clip_formats.h"
#include "media/render/scene/scene_follow.h"
#include "media/render/scene/scene_zooms.h"

namespace corvelin {

namespace {

constexpr std::string_view kScreenTrack = "Screen";
constexpr std::string_view kCameraTrack = "Camera";
constexpr std::string_view kVisualStack = "visual-stack";

bool shows(const LayoutArrangement& arrangement, LayoutSource source) {
  const std::vector<LayoutSource> drawn = sources(arrangement);
  return std::find(drawn.begin(), drawn.end(), source) != drawn.end();
}

// Without a format the project's own size decides. A square size, or a format that isn't found, is
// not portrait.
bool is_portrait(const Project& project, const std::optional<std::string>& format) {
  if (!format) return project.settings.height > project.settings.width;
  const OutputFormat* f = clip_formats::output_format_named(project.settings, format);
  return f != nullptr && f->height > f->width;
}

AvailableSources flags_of(const SourceAspects& available) {
  return {available.contains(LayoutSource::screen), available.contains(LayoutSource::camera),
          available.contains(LayoutSource::visual)};
}

LookGeometry geometry_of(const LookScene& scene, double width, double height, std::optional<Rect> fill) {
  return LookGeometry{scene.canvas, fill, width, height, scene.screen.x, scene.screen.y, scene.screen.scale};
}

// The centred part of a picture of aspect `s` that covers a canvas of aspect `c`; none when they match.
std::optional<Rect> centred_fill(double s, double c) {
  // Near-equal aspects need no crop, and unusable ones, such as the infinite ratio from a zero
  // height, are turned away before the divisions.
  if (!std::isfinite(s) || !std::isfinite(c) || s <= 0 || c <= 0 || std::abs(s - c) <= 1e-6) return std::nullopt;
  // One side stays whole and the other shrinks. A 16:9 picture (1.778) on a 9:16 canvas (0.5625)
  // keeps its full height and 0.5625 / 1.778 = 0.316 of its width, starting at 0.342.
  const double w = c >= s ? 1 : std::min(c / s, 1.0);
  const double h = c >= s ? std::min(s / c, 1.0) : 1;
  return Rect{(1 - w) / 2, (1 - h) / 2, w, h};
}

const LayoutArrangement& arrangement_at(const LookScene& scene, double seconds) {
  // The first span holding the time wins, its end exclusive; gaps between spans get the default.
  // Transitions are not considered here, unlike in `layout_resolver::sample`.
  for (const LayoutSpan& span : scene.spans) {
    if (span.start <= seconds && seconds < span.end) return span.arrangement;
  }
  return scene.default_arrangement;
}

}  // namespace

bool draws_layout(const ProjectLook& look, const std::optional<std::string>& format) {
  if (look.canvas_in(format) || look.default_layout_in(format)) return true;
  return look.camera || look.screen || look.reframe_in(format);
}

std::optional<LookScene> LookScene::make(const Project& project, const std::optional<std::string>& format) {
  const Track* layout = project.layout_track();
  const bool has_layout_clips = layout != nullptr && !layout->clips.empty();
  const ProjectLook look = project.look.value_or(ProjectLook{});
  // Layout clips are enough for a scene even without a project look, which then takes default
  // values. Without such clips the look itself must set something that draws.
  if (!has_layout_clips && (!project.look || !draws_layout(look, format))) return std::nullopt;

  LookScene scene;
  scene.bubble = look.bubble();
  const std::string visual_name = look.visual_track_name();
  AvailableSources available;
  // Sources are keyed by the track's index in `videoTracks`, so a scene fits only the track order
  // it was made from.
  for (std::size_t i = 0; i < project.videoTracks.size(); ++i) {
    const Track& track = project.videoTracks[i];
    std::optional<LayoutSource> source;
    if (track.name == kScreenTrack) {
      source = LayoutSource::screen;
    } else if (track.name == kCameraTrack) {
      source = LayoutSource::camera;
    } else if (track.name == visual_name) {
      // Tested last: a visual track that shares the screen's or camera's name counts as that
      // source instead.
      source = LayoutSource::visual;
    }
    if (!source) continue;
    scene.sources.emplace(i, *source);
    // An empty track is still recorded as a source but not as available, so layouts are not
    // resolved around it.
    if (track.clips.empty()) continue;
    if (*source == LayoutSource::screen) available.screen = true;
    if (*source == LayoutSource::camera) available.camera = true;
    if (*source == LayoutSource::visual) available.visual = true;
  }

  // Needs the finished `available` flags, so it must follow the loop over the tracks.
  scene.spans = layout_resolver::spans(project, scene.bubble, available);
  if (const auto choice = look.default_layout_in(format)) {
    // An explicit choice for the format comes first, then the screen with the camera bubble over
    // it, then the camera alone, even if no camera track has clips.
    scene.default_arrangement = resolved(*choice, scene.bubble, available);
  } else if (available.screen) {
    scene.default_arrangement.base = LayoutSource::screen;
    if (scene.bubble.visible) scene.default_arrangement.overlay = LayoutOverlay{LayoutSource::camera, scene.bubble, {}};
  } else {
    scene.default_arrangement.base = LayoutSource::camera;
  }

  // Runs after the spans and the default are set, because it overwrites them: in portrait, each
  // arrangement showing the visual becomes the stacked preset, and the others stay. If the
  // catalogue lacks the preset, nothing changes.
  if (is_portrait(project, format)) {
    if (const LayoutPresetEntry* stack = LayoutPresetCatalog::entry(kVisualStack)) {
      const LayoutArrangement stacked = stack->fitted_arrangement(scene.bubble);
      for (LayoutSpan& span : scene.spans) {
        if (shows(span.arrangement, LayoutSource::visual)) span.arrangement = stacked;
      }
      if (shows(scene.default_arrangement, LayoutSource::visual)) scene.default_arrangement = stacked;
    }
  }

  scene.canvas = look.canvas_in(format).value_or(CanvasStyle{});  // no framing, backdrop or padding
  if (look.screen) scene.screen = PanePosition{look.screen->center.x, look.screen->center.y, look.screen->scale};
  scene.fills = look.fills_in(format);
  return scene;
}

LookPlan LookScene::plan(const LookScene& scene, Time time, const SourceAspects& aspects, const SceneZooms& zooms,
                         double width, double height) {
  const double seconds = time.seconds();
  const AvailableSources flags = flags_of(aspects);

  std::optional<Rect> fill;
  // A fill needs the scene to ask for it, a known screen aspect, and a picture whose shape differs
  // from the canvas; otherwise the screen is placed whole.
  if (const auto screen = aspects.find(LayoutSource::screen); scene.fills && screen != aspects.end()) {
    if (const auto centred = centred_fill(screen->second, width / height)) {
      // The centred crop gives the window; the follow data and the time go in with it, so the
      // result can differ from frame to frame.
      fill = SceneFollow::fill_window(zooms.follow, *centred, false, seconds);
    }
  }

  LookPlan plan;
  plan.geometry = geometry_of(scene, width, height, fill);

  const auto draw = [&](const PanePlacement& placement) {
    PaneDraw pane{std::nullopt, placement};
    // Overlays and the visual source carry no window, so neither zooms nor the fill apply to them.
    if (placement.role == PanePlacementRole::Overlay || placement.source == LayoutSource::visual) return pane;
    std::optional<Rect> base;
    // Only the screen starts from the fill; a camera pane passes no base and gets whatever window
    // its zooms give.
    if (placement.source == LayoutSource::screen && fill) base = image::standardized(*fill);
    pane.window = SceneZooms::window(zooms, placement.source, base, time, false, placement.zoom_weight);
    return pane;
  };
  const auto draws = [&](const std::vector<PanePlacement>& placements) {
    std::vector<PaneDraw> panes;
    panes.reserve(placements.size());
    for (const PanePlacement& p : placements) panes.push_back(draw(p));
    return panes;
  };

  LayoutSample sample = layout_resolver::sample(scene.spans, scene.default_arrangement, seconds);
  // Both sides are narrowed to the sources at hand before the settled test, so the test compares
  // what can really be drawn.
  sample.from = available(sample.from, flags);
  sample.to = available(sample.to, flags);
  if (LayoutSample::is_settled(sample)) {
    // A settled sample draws its `to` side, while a change that hasn't progressed yet draws its
    // `from` side alone.
    plan.panes = draws(layout_resolver::placements(sample.to, aspects, plan.geometry));
  } else if (sample.progress <= 0) {
    plan.panes = draws(layout_resolver::placements(sample.from, aspects, plan.geometry));
  } else if (sample.dissolve) {
    // A dissolve needs two full sets of panes: at progress 0.25, `panes` is the old layout,
    // `next_panes` the new one and `mix` 0.25. Other changes give one set already placed between
    // the two layouts, leaving `next_panes` unset here.
    plan.panes = draws(layout_resolver::placements(sample.from, aspects, plan.geometry));
    plan.next_panes = draws(layout_resolver::placements(sample.to, aspects, plan.geometry));
    plan.mix = sample.progress;
  } else {
    plan.panes = draws(layout_resolver::moving_placements(sample, aspects, plan.geometry));
  }
  return plan;
}

std::optional<Rect> LookScene::visual_box(const LookScene& scene, Time time, double width, double height) {
  // No fill is passed, so the box comes from the arrangement, canvas and screen position only.
  return layout_resolver::pane_box(arrangement_at(scene, time.seconds()), LayoutSource::visual,
                                   geometry_of(scene, width, height, std::nullopt));
}

std::pair<double, double> LookScene::visual_size(const LookScene& scene, const Clip& clip, double width,
                                                 double height) {
  // The clip's middle stands for all of it, so a layout change near either edge doesn't decide the
  // size. A clip at 4 s lasting 6 s is measured at 7 s.
  const Time middle = clip.start + Time{clip.duration.flicks / 2};
  if (const auto box = visual_box(scene, middle, width, height)) {
    // A box thinner than 2 on either side falls through to the full size. Others are rounded to
    // whole numbers, 607.5 becoming 608.
    if (std::abs(box->width) >= 2 && std::abs(box->height) >= 2) {
      return {std::round(box->width), std::round(box->height)};
    }
  }
  return {width, height};
}

bool LookScene::shows_visual(const LookScene& scene, Time time) {
  // A layout may name the visual source with no track to feed it; then nothing is shown. A track
  // without clips still counts as feeding it.
  const bool fed = std::any_of(scene.sources.begin(), scene.sources.end(),
                               [](const auto& entry) { return entry.second == LayoutSource::visual; });
  if (!fed) return false;
  const LayoutSample sample = layout_resolver::sample(scene.spans, scene.default_arrangement, time.seconds());
  // Either side counts, so the visual is shown throughout a change into or out of its layout.
  return shows(sample.from, LayoutSource::visual) || shows(sample.to, LayoutSource::visual);
}

}  // namespace corvelin
